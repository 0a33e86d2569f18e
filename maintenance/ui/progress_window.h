#pragma once
// The firmware progress window TfmProgress: shown modally, it sends the image's blocks one per turn
// of the event loop, so the window repaints and device changes are handled meanwhile, counting the
// blocks the link could not send. After the end command it waits for the instrument to come back
// and reads its device information, so that the caller can say what the instrument now runs. It
// offers no cancel; an unplugged instrument ends the transfer at once.
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdint>
#include <random>

#include <optional>
#include <string>

#include "link/device_info.h"
#include "maintenance/firmware_image.h"
#include "maintenance/transfer_outcome.h"

class QLabel;
class QProgressBar;

namespace tq {

class InstrumentLink;

class TfmProgress : public QDialog {
    Q_OBJECT
public:
    TfmProgress(InstrumentLink& link, FirmwareImage image, QWidget* parent = nullptr);

    // After exec(): true when the instrument went away before the end command was sent.
    bool Unplugged() const { return unplugged_; }
    int BlocksSent() const { return static_cast<int>(next_); }
    // After exec() without an unplug: how the update ended.
    FirmwareOutcome Outcome() const;

    // Wait before the first block, after the window is up (the instrument restarts meanwhile).
    static constexpr int kFirstBlockDelayMs = 1000;
    // After the end command: the instrument restarts into the new firmware; it is asked for its
    // device information every poll until it reports the new checksum or the wait is over.
    static constexpr int kReturnPollMs = 250;
    static constexpr int kReturnWaitMs = 30000;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Esc does not cancel

private:
    void ShowNote(const std::string& text);
    void SendFirmwareBlocks();  // Timer1
    void SendNextBlock();
    void AwaitReturn();
    void PollReturn();
    void Finish(bool unplugged);

    InstrumentLink& link_;
    FirmwareImage image_;
    std::vector<uint32_t> offsets_;
    size_t next_ = 0;
    bool finished_ = false;
    bool unplugged_ = false;
    int lostBlocks_ = 0;
    std::optional<TDeviceInfo> after_;  // read once the instrument is back
    QElapsedTimer returnClock_;         // since the end command
    std::mt19937 random_{std::random_device{}()};
    QLabel* lbUpdate_;
    QProgressBar* spSkinGauge1_;
    QTimer Timer1_;
    QTimer blockTimer_;
    QTimer returnTimer_;
};

}  // namespace tq
