#pragma once
// The setup window TfmSetup ("系统设置"): the instrument's backlight brightness on a slider and
// its screen orientation on two radio buttons. It has no OK or Cancel: every change is sent at once.
#include <QDialog>
#include <span>

#include "misc/tri_text.h"

#include <functional>

#include "link/device_info.h"

class QRadioButton;
class QSlider;

namespace tq {

// The window's texts, for the test that every one has its three languages.
std::span<const TriText> SetupWindowTexts();

class TfmSetup : public QDialog {
    Q_OBJECT
public:
    using Writer = std::function<void(const ScreenSetup&)>;
    explicit TfmSetup(Writer write, QWidget* parent = nullptr);

    // Puts the values read from the instrument into the controls. As the controls' handlers run,
    // the values go back once or twice: from the slider when its position changes, and always from
    // the radio button that is set (a brightness outside 10..100 goes back clamped).
    void Prepare(const ScreenSetup& read);
    const ScreenSetup& Values() const { return setup_; }

    void spSkinSlider1Change();
    void spSkinRadioButton1Click();

private:
    Writer write_;
    ScreenSetup setup_ = {10, 0};
    QSlider* spSkinSlider1_;
    QRadioButton* spSkinRadioButton1_;
    QRadioButton* spSkinRadioButton2_;
};

}  // namespace tq
