#pragma once
// The firmware progress window TfmProgress: shown modally, it sends the image's blocks one per turn
// of the event loop, so the window repaints and device changes are handled meanwhile. It offers no
// cancel; an unplugged instrument ends it at once.
#include <QDialog>
#include <QTimer>

#include <cstdint>
#include <random>

#include "maintenance/firmware_image.h"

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

    // Wait before the first block, after the window is up (the instrument restarts meanwhile).
    static constexpr int kFirstBlockDelayMs = 1000;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;  // Esc does not cancel

private:
    void SendFirmwareBlocks();  // Timer1
    void SendNextBlock();
    void Finish(bool unplugged);

    InstrumentLink& link_;
    FirmwareImage image_;
    std::vector<uint32_t> offsets_;
    size_t next_ = 0;
    bool finished_ = false;
    bool unplugged_ = false;
    std::mt19937 random_{std::random_device{}()};
    QLabel* lbUpdate_;
    QProgressBar* spSkinGauge1_;
    QTimer Timer1_;
    QTimer blockTimer_;
};

}  // namespace tq
