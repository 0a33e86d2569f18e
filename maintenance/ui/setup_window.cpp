/*
 * Builds the setup dialog around one ScreenSetup copy, setup_: brightness at index 0 and
 * orientation at index 1 (0 normal, 1 reversed). Each handler updates its own index and passes the
 * whole pair to the writer, so a brightness change also resends the orientation and the other way
 * round.
 */
#include "maintenance/ui/setup_window.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

#include "misc/tri_text.h"

namespace tq {

namespace {

// The window's texts, one row each.
constexpr TriText kTitle = {"系统设置", "系統設置", "Device Setup"};
constexpr TriText kBrightness = {"背光亮度：", "背光亮度：", "Backlight:"};
constexpr TriText kOrientation = {"屏幕显示方向：", "螢幕顯示方向：", "Screen orientation:"};
constexpr TriText kUpright = {"正向", "正向", "Normal"};
constexpr TriText kReversed = {"反向", "反向", "Reversed"};

QString Text(const TriText& text) {
    return QString::fromStdString(Pick(text));
}

}  // namespace

// Lists every text constant of the window so each can be checked for its three languages; a new
// text added above is only covered once it is also listed here.
std::span<const TriText> SetupWindowTexts() {
    static constexpr TriText kAll[] = {kTitle, kBrightness, kOrientation, kUpright, kReversed};
    return kAll;
}

TfmSetup::TfmSetup(Writer write, QWidget* parent) : QDialog(parent), write_(std::move(write)) {
    setObjectName(QStringLiteral("fmSetup"));
    setWindowTitle(Text(kTitle));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    spSkinSlider1_ = new QSlider(Qt::Horizontal, this);
    spSkinSlider1_->setObjectName(QStringLiteral("spSkinSlider1"));
    // Keys and page steps move by 10, but dragging can stop between ticks; setValue clamps
    // out-of-range values, so 150 becomes 100 and 0 becomes 10.
    spSkinSlider1_->setRange(10, 100);
    spSkinSlider1_->setSingleStep(10);
    spSkinSlider1_->setPageStep(10);
    spSkinSlider1_->setTickInterval(10);
    spSkinSlider1_->setTickPosition(QSlider::TicksBelow);
    // Set before the handlers are connected below, so these starting values send nothing.
    spSkinSlider1_->setValue(10);
    spSkinSlider1_->setMinimumWidth(220);
    spSkinRadioButton1_ = new QRadioButton(Text(kUpright), this);
    spSkinRadioButton1_->setObjectName(QStringLiteral("spSkinRadioButton1"));
    spSkinRadioButton2_ = new QRadioButton(Text(kReversed), this);
    spSkinRadioButton2_->setObjectName(QStringLiteral("spSkinRadioButton2"));
    auto* group = new QButtonGroup(this);
    group->addButton(spSkinRadioButton1_);
    group->addButton(spSkinRadioButton2_);
    spSkinRadioButton1_->setChecked(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(20, 20, 20, 20);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(18);
    auto* brightness = new QLabel(Text(kBrightness), this);
    brightness->setObjectName(QStringLiteral("spSkinStdLabel1"));
    auto* orientation = new QLabel(Text(kOrientation), this);
    orientation->setObjectName(QStringLiteral("spSkinStdLabel2"));
    grid->addWidget(brightness, 0, 0);
    grid->addWidget(spSkinSlider1_, 0, 1);
    grid->addWidget(orientation, 1, 0);
    auto* radios = new QHBoxLayout;
    radios->addWidget(spSkinRadioButton1_);
    radios->addWidget(spSkinRadioButton2_);
    radios->addStretch(1);
    grid->addLayout(radios, 1, 1);

    connect(spSkinSlider1_, &QSlider::valueChanged, this, &TfmSetup::spSkinSlider1Change);
    connect(spSkinRadioButton1_, &QRadioButton::clicked, this, &TfmSetup::spSkinRadioButton1Click);
    // Both buttons share one handler, which only asks whether the second is checked; clicked fires
    // on user clicks, not on setChecked, so Prepare calls the handler itself.
    connect(spSkinRadioButton2_, &QRadioButton::clicked, this, &TfmSetup::spSkinRadioButton1Click);
}

void TfmSetup::Prepare(const ScreenSetup& read) {
    setup_ = read;
    spSkinSlider1_->setValue(read[0]);  // clamped by the slider; its change handler sends
    // Takes the slider's clamped value, because setValue emits no change when the position stays
    // put: with the slider at 100 and 150 read, setup_[0] would otherwise keep 150.
    setup_[0] = static_cast<uint8_t>(spSkinSlider1_->value());
    QRadioButton* set = read[1] == 0 ? spSkinRadioButton1_ : spSkinRadioButton2_;
    set->setChecked(true);
    // Every Prepare ends with this write of both values, even when nothing changed.
    spSkinRadioButton1Click();
}

void TfmSetup::spSkinSlider1Change() {
    setup_[0] = static_cast<uint8_t>(spSkinSlider1_->value());
    write_(setup_);
}

void TfmSetup::spSkinRadioButton1Click() {
    setup_[1] = spSkinRadioButton2_->isChecked() ? 1 : 0;
    write_(setup_);
}

}  // namespace tq
