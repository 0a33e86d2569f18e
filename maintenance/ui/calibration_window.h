#pragma once
// The calibration window TfmCalibration ("仪器校准 "): its working panel shows only while the
// service password is typed; the instrument measures VBUS and the current both ways, the service
// person types the multimeter's readings beside them, and the six values are written back.
#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "link/link_events.h"
#include "misc/tri_text.h"

class QLineEdit;
class QFrame;

namespace tq {

// What the window needs of the instrument link.
struct CalibrationPort {
    std::function<bool()> HasDevice;  // an instrument is claimed
    std::function<void(uint8_t code, std::span<const uint8_t> payload)> Send;
};

// The window's texts, for the test that every one has its three languages.
std::span<const TriText> CalibrationWindowTexts();

class TfmCalibration : public QDialog {
    Q_OBJECT
public:
    // The password is held only here, never shown or written anywhere.
    TfmCalibration(CalibrationPort port, std::string servicePassword, QWidget* parent = nullptr);

    // A reply's text for one edit; arrives also while the window is closed.
    void SetFieldText(CalibrationField field, const QString& text);
    QLineEdit* Edit(CalibrationField field) const { return edits_[static_cast<size_t>(field)]; }

    void Edit1Change();
    void spSkinButton4Click(int tag);  // the three measure buttons
    void spSkinButton1Click();         // read the stored values
    void spSkinButton3Click();         // write the six values

private:
    CalibrationPort port_;
    std::string password_;
    QLineEdit* Edit1_;
    QFrame* spSkinPanel1_;
    std::array<QLineEdit*, 6> edits_ = {};
};

}  // namespace tq
