/*
 * Builds the settings page's colour, display and capture groups and links each control to a
 * handler that carries the change at once to the waveform, the main window, the tooltips or the
 * repainted lists. The colours are resolved into resolved_ by Resolve, and PushDisplaySettings
 * reads resolved_ together with Values(), so colours must be resolved before a push. LoadSettings
 * reads the file and ApplySettings puts the values into the controls, the look and the slots, with
 * the combo boxes' signals blocked so that one push follows everything. A reading problem is kept
 * until TakeSettingsProblem hands it out once; SaveSettings writes Values().
 */
#include "app/ui/settings_page.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>
#include <utility>

#include "app/ui/colour_box.h"
#include "app/ui/system_colours.h"
#include "capture/ui/waveform_view.h"
#include "link/ui/pd_controller_page.h"
#include "misc/text.h"
#include "misc/ui/colour.h"
#include "misc/ui/looks.h"

namespace tq {

namespace {

// Captions of the colour boxes, in the file's order.
constexpr std::array<const char*, kColourBoxCount> kColourCaptions = {
    "背景颜色:", "波形颜色:",   "字体颜色:",   "标尺颜色:",     "AB线颜色:",   "关键字颜色:",
    "提示颜色:", "列表左颜色:", "列表右颜色:", "界面字体颜色:", "分析条颜色:", "数据颜色:",
};

// The object name lets other code find the control by name, as RefreshLists does with findChild.
QComboBox* MakeList(QWidget* parent, const char* name, const QStringList& items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const QString& caption, bool checked) {
    auto* check = new QCheckBox(caption, parent);
    check->setObjectName(QString::fromLatin1(name));
    check->setChecked(checked);
    return check;
}

// A caption the text table reaches by its name.
QLabel* NamedLabel(QWidget* parent, const char* name, const QString& caption) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The items are "无", "随机", then the numbered ones, e.g. 3 gives five items with "动画1" at index 2.
QStringList AnimationItems(int numbered) {
    QStringList items = {QStringLiteral("无"), QStringLiteral("随机")};
    for (int i = 1; i <= numbered; ++i) items << QStringLiteral("动画%1").arg(i);
    return items;
}

}  // namespace

SettingsPage::SettingsPage(const SettingsTargets& targets, QWidget* parent)
    : QWidget(parent), targets_(targets) {
    setObjectName(QStringLiteral("pnlSettings"));
    BuildControls();
    // The defaults until the settings file is read; the look is left to that reading.
    const TSettings defaults;
    ShowColours(defaults.Colours);
    cmbWaveStyle_->setCurrentIndex(defaults.WaveStyle);
    cmbWaveAnimate_->setCurrentIndex(defaults.WaveAnimate);
    cmbModeAnimate_->setCurrentIndex(defaults.ModeAnimate);
    endTime_->Edit()->setText(QString::fromStdString(defaults.StopTime));
    // The colours are resolved before the push, which reads resolved_.
    ApplyColours();
    PushDisplaySettings();
}

void SettingsPage::BuildControls() {
    const TSettings defaults;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);

    auto* colours = new QGroupBox(QStringLiteral("颜色"), this);
    colours->setObjectName(QStringLiteral("gbColours"));
    auto* grid = new QGridLayout(colours);
    grid->setVerticalSpacing(3);
    // The boxes fill two columns of six: r = i % 6, c = (i / 6) * 2, e.g. box 7 goes to row 1 with
    // its caption in column 2 and the box in column 3.
    for (int i = 0; i < kColourBoxCount; ++i) {
        boxes_[i] = new ColourBox(kColourBoxNames[i].Control, colours);
        auto* caption = new QLabel(QString::fromUtf8(kColourCaptions[i]), colours);
        // The caption's name is "lb" followed by the control's name minus its first two
        // characters, so a name "ceX" gives "lbX"; each control name needs at least two
        // characters.
        caption->setObjectName(QStringLiteral("lb") + QLatin1String(kColourBoxNames[i].Control + 2));
        caption->setBuddy(boxes_[i]);
        const int r = i % 6, c = (i / 6) * 2;
        grid->addWidget(caption, r, c);
        grid->addWidget(boxes_[i], r, c + 1);
    }
    row->addWidget(colours);

    auto* display = new QGroupBox(QStringLiteral("显示"), this);
    display->setObjectName(QStringLiteral("gbDisplay"));
    auto* form = new QGridLayout(display);
    form->setVerticalSpacing(3);
    cmbWaveStyle_ = MakeList(display, "cmbWaveStyle", {QStringLiteral("普通"), QStringLiteral("示波器效果")});
    cmbWaveAnimate_ = MakeList(display, "cmbWaveAnimate", AnimationItems(3));
    cmbModeAnimate_ = MakeList(display, "cmbModeAnimate", AnimationItems(9));
    form->addWidget(NamedLabel(display, "lbWaveStyle", QStringLiteral("波形显示风格:")), 0, 0);
    form->addWidget(cmbWaveStyle_, 0, 1);
    form->addWidget(NamedLabel(display, "lbWaveAnimate", QStringLiteral("波形更新动画:")), 1, 0);
    form->addWidget(cmbWaveAnimate_, 1, 1);
    form->addWidget(NamedLabel(display, "lbModeAnimate", QStringLiteral("模式切换动画:")), 2, 0);
    form->addWidget(cmbModeAnimate_, 2, 1);
    cbViewRuler_ = MakeCheck(display, "cbViewRuler", QStringLiteral("显示标尺"), defaults.ViewRuler);
    cbAllwayOnTop_ =
        MakeCheck(display, "cbAllwayOnTop", QStringLiteral("窗口总是位于最前端"), defaults.AllwayOnTop);
    CheckBox5_ = MakeCheck(display, "CheckBox5", QStringLiteral("声 音 提 示"), defaults.CheckBox5);
    form->addWidget(cbViewRuler_, 3, 0, 1, 2);
    form->addWidget(cbAllwayOnTop_, 4, 0, 1, 2);
    form->addWidget(CheckBox5_, 5, 0, 1, 2);
    // The stretch row below the switches keeps them at the top of the group.
    form->setRowStretch(6, 1);
    row->addWidget(display);

    auto* capture = new QGroupBox(QStringLiteral("接收"), this);
    capture->setObjectName(QStringLiteral("gbCapture"));
    auto* column = new QVBoxLayout(capture);
    column->setSpacing(3);
    cbFliter_ = MakeCheck(capture, "cbFliter", QStringLiteral("过滤波形头部无用信号"), defaults.Fliter);
    cbValidWave_ = MakeCheck(capture, "cbValidWave", QStringLiteral("只接收有效的波形"), defaults.ValidWave);
    cbAutoConnect_ = MakeCheck(capture, "cbAutoConnect", QStringLiteral("自动联机"), defaults.AutoConnect);
    // targets_.Port is dereferenced here, so it must be set before the page is built.
    endTime_ = new EndTimeField(*targets_.Port, capture);
    for (QWidget* w : std::initializer_list<QWidget*>{cbFliter_, cbValidWave_, cbAutoConnect_, endTime_}) {
        column->addWidget(w);
    }
    column->addStretch(1);
    auto* restore1 = new QPushButton(QStringLiteral("恢复默设置1"), capture);
    restore1->setObjectName(QStringLiteral("spSkinButton4"));
    auto* restore2 = new QPushButton(QStringLiteral("恢复默设置2"), capture);
    restore2->setObjectName(QStringLiteral("spSkinButton5"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(restore1);
    buttons->addWidget(restore2);
    column->addLayout(buttons);
    row->addWidget(capture);
    row->addStretch(1);

    // These boxes all feed the waveform, so each of them re-resolves every colour and pushes; the
    // other four only repaint the lists, recolour the window text or restyle the tooltips.
    for (int box : {kBGColor, kWaveColor, kRulerColor, kKeywordColor, kAnalysisBarColor, kFontColor, kABColor,
                    kDataColor}) {
        connect(boxes_[box], &ColourBox::Changed, this, &SettingsPage::ceBGColorChange);
    }
    connect(boxes_[kLeftColor], &ColourBox::Changed, this, &SettingsPage::ceLeftColorChange);
    connect(boxes_[kRightColor], &ColourBox::Changed, this, &SettingsPage::ceRightColorChange);
    connect(boxes_[kUIColor], &ColourBox::Changed, this, &SettingsPage::ceUIColorChange);
    connect(boxes_[kHintColor], &ColourBox::Changed, this, &SettingsPage::ceHintColorChange);
    // All three switches run the topmost handler, which does nothing while the window's flag
    // already matches the topmost switch.
    for (QCheckBox* check : {cbAllwayOnTop_, cbFliter_, cbValidWave_}) {
        connect(check, &QCheckBox::clicked, this, &SettingsPage::cbAllwayOnTopClick);
    }
    connect(cbViewRuler_, &QCheckBox::clicked, this, &SettingsPage::cbViewRulerClick);
    // activated fires only on a user's choice, whereas currentIndexChanged also fires on
    // setCurrentIndex, which is why ApplySettings and RestoreScheme block cmbWaveAnimate_.
    connect(cmbWaveStyle_, &QComboBox::activated, this, &SettingsPage::cmbWaveStyleClick);
    // The update animation is read when a capture arrives.
    connect(cmbWaveAnimate_, &QComboBox::currentIndexChanged, this, &SettingsPage::PushDisplaySettings);
    connect(restore1, &QPushButton::clicked, this, &SettingsPage::spSkinButton4Click);
    connect(restore2, &QPushButton::clicked, this, &SettingsPage::spSkinButton5Click);
}

TSettings SettingsPage::Values() const {
    TSettings s;
    // The look is read from CurrentLook rather than from a control on this page.
    s.SkinIndex = CurrentLook();
    s.CheckBox5 = CheckBox5_->isChecked();
    for (int i = 0; i < kColourBoxCount; ++i) s.Colours[i] = boxes_[i]->Value();
    s.WaveStyle = cmbWaveStyle_->currentIndex();
    s.WaveAnimate = cmbWaveAnimate_->currentIndex();
    s.ModeAnimate = cmbModeAnimate_->currentIndex();
    s.AllwayOnTop = cbAllwayOnTop_->isChecked();
    s.Fliter = cbFliter_->isChecked();
    s.ValidWave = cbValidWave_->isChecked();
    s.ViewRuler = cbViewRuler_->isChecked();
    s.StopTime = endTime_->Edit()->text().toStdString();
    // The slot modes come from targets_.Slots, which must be set.
    for (int slot = 0; slot < kSlotCount; ++slot) s.SlotModes[slot] = (*targets_.Slots)[slot].Mode;
    s.AutoConnect = cbAutoConnect_->isChecked();
    return s;
}

void SettingsPage::ApplySettings(const TSettings& s) {
    // A look is applied only when it differs from the current one or none has been applied yet,
    // and LookChanged runs only when ApplyLook succeeds.
    if ((s.SkinIndex != CurrentLook() || !LookApplied()) && ApplyLook(s.SkinIndex)) LookChanged();
    CheckBox5_->setChecked(s.CheckBox5);
    ShowColours(s.Colours);
    {
        // Blocking the lists keeps cmbWaveAnimate_'s change from pushing display settings before
        // the new colours are resolved; the single push comes after the switches.
        QSignalBlocker quiet1(cmbWaveStyle_), quiet2(cmbWaveAnimate_), quiet3(cmbModeAnimate_);
        cmbWaveStyle_->setCurrentIndex(s.WaveStyle);
        cmbWaveAnimate_->setCurrentIndex(s.WaveAnimate);
        cmbModeAnimate_->setCurrentIndex(s.ModeAnimate);
    }
    ApplyColours();
    // setChecked does not emit clicked, so the topmost flag itself is not applied here.
    cbAllwayOnTop_->setChecked(s.AllwayOnTop);
    cbFliter_->setChecked(s.Fliter);
    cbValidWave_->setChecked(s.ValidWave);
    cbViewRuler_->setChecked(s.ViewRuler);
    PushDisplaySettings();
    // The tooltips read the hint box, which ShowColours has just changed.
    ceHintColorChange();
    {
        // The edit's signals stay quiet while the text is set; the field's handler then runs once
        // explicitly.
        QSignalBlocker quiet(endTime_->Edit());
        endTime_->Edit()->setText(QString::fromStdString(s.StopTime));
    }
    endTime_->edEndTimeChange();
    // The slot modes are set before the redraw so that it uses them.
    for (int slot = 0; slot < kSlotCount; ++slot) (*targets_.Slots)[slot].Mode = s.SlotModes[slot];
    targets_.Waveform->redrawWaveform();
    cbAutoConnect_->setChecked(s.AutoConnect);
}

void SettingsPage::LoadSettings() {
    // A failed reading has already put the end time and slot modes of the failure path into the
    // values; the keys after the failing one keep what the controls held (their defaults).
    const SettingsRead read = LoadSettingsFile(targets_.DataFolder);
    // The problem goes to stderr and is kept for TakeSettingsProblem, and the values read are
    // applied either way.
    if (!read.Problem.empty()) {
        std::fprintf(stderr, "tq740: %s: %s\n", SettingsFilePath(targets_.DataFolder).c_str(),
                     read.Problem.c_str());
        settingsProblem_ = ProblemText(true, read.Problem);
    }
    ApplySettings(read.Values);
}

std::string SettingsPage::SaveSettings() {
    std::string problem;
    // An empty string tells the caller the file was written.
    if (SaveSettingsFile(targets_.DataFolder, Values(), &problem)) return {};
    std::fprintf(stderr, "tq740: %s: %s\n", SettingsFilePath(targets_.DataFolder).c_str(), problem.c_str());
    return ProblemText(false, problem);
}

std::string SettingsPage::TakeSettingsProblem() {
    // The text is cleared as it is returned, so a second call gives "".
    return std::exchange(settingsProblem_, {});
}

std::string SettingsPage::ProblemText(bool reading, const std::string& why) const {
    const std::string path = SettingsFilePath(targets_.DataFolder);
    if (reading) {
        return PickText("无法读取设置文件 " + path + "（" + why + "），本次使用默认设置。",
                        "無法讀取設定檔 " + path + "（" + why + "），本次使用預設設定。",
                        "The settings file " + path + " could not be read (" + why +
                            "); the defaults are used this time.");
    }
    return PickText("无法保存设置文件 " + path + "（" + why + "）。",
                    "無法儲存設定檔 " + path + "（" + why + "）。",
                    "The settings file " + path + " could not be written (" + why + ").");
}

void SettingsPage::ShowColours(const std::array<TColour, kColourBoxCount>& values) {
    for (int i = 0; i < kColourBoxCount; ++i) boxes_[i]->SetValue(values[i]);
}

// The box's value is resolved against the current application palette, so a change of look needs a
// fresh resolve, which LookChanged does.
TColour SettingsPage::Resolve(int box) {
    resolved_[box] = ResolveColour(boxes_[box]->Value(), SystemColoursOf(QApplication::palette()));
    return resolved_[box];
}

void SettingsPage::ApplyColours() {
    for (int i = 0; i < kColourBoxCount; ++i) Resolve(i);
}

// Values() and resolved_ together make the whole display state the waveform receives.
void SettingsPage::PushDisplaySettings() {
    targets_.Waveform->setDisplaySettings(DisplaySettingsOf(Values(), resolved_));
}

void SettingsPage::ceBGColorChange() {
    ApplyColours();
    PushDisplaySettings();  // redraws
}

void SettingsPage::ceLeftColorChange() {
    Resolve(kLeftColor);
    RefreshLists();
}

void SettingsPage::ceRightColorChange() {
    Resolve(kRightColor);
    RefreshLists();
}

void SettingsPage::ceUIColorChange() {
    // Only WindowText changes; the window's other palette roles are kept.
    QPalette palette = targets_.Window->palette();
    palette.setColor(QPalette::WindowText, ToQColor(Resolve(kUIColor)));
    targets_.Window->setPalette(palette);
}

void SettingsPage::ceHintColorChange() {
    // The hint keeps the look's text colour while it stays readable on the chosen background.
    const QColor background = ToQColor(Resolve(kHintColor));
    QColor text = QApplication::palette().color(QPalette::ToolTipText);
    // Below a contrast ratio of 4.5 the text becomes whichever of black or white contrasts more
    // with the background; e.g. a ratio of 3 for the look's colour switches to the better of the
    // two.
    if (ContrastRatio(text, background) < 4.5) {
        text = ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background) ? Qt::black
                                                                                            : Qt::white;
    }
    // The tooltip roles and the Window roles get the same pair of colours.
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, background);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, text);
    QToolTip::setPalette(palette);
}

void SettingsPage::cbAllwayOnTopClick() {
    QWidget* window = targets_.Window;
    const bool onTop = cbAllwayOnTop_->isChecked();
    // No change when the flag already matches; this is the usual case for clicks on the filter and
    // valid-wave switches.
    if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == onTop) return;
    // Changing the flag hides the window; it comes back where it was, as large as it was.
    const QRect geometry = window->geometry();
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    window->setGeometry(geometry);
    // A window that was hidden stays hidden.
    if (visible) window->show();
}

void SettingsPage::cbViewRulerClick() {
    PushDisplaySettings();
}

void SettingsPage::cmbWaveStyleClick() {
    PushDisplaySettings();
}

void SettingsPage::RestoreScheme(int which) {
    const TColourScheme& scheme = BuiltInScheme(which);
    // The mode animation has no handler, so no signal needs blocking here.
    cmbModeAnimate_->setCurrentIndex(scheme.ModeAnimate);
    {
        // Blocked so that the push happens once, after the scheme's colours are resolved.
        QSignalBlocker quiet(cmbWaveAnimate_);
        cmbWaveAnimate_->setCurrentIndex(scheme.WaveAnimate);
    }
    // setCurrentIndex does not emit activated, so no push happens here.
    cmbWaveStyle_->setCurrentIndex(scheme.WaveStyle);
    ShowColours(scheme.Colours);
    ApplyColours();
    ceUIColorChange();
    ceHintColorChange();
    RefreshLists();
    PushDisplaySettings();  // redraws
}

void SettingsPage::spSkinButton4Click() {
    RestoreScheme(1);
}

void SettingsPage::spSkinButton5Click() {
    RestoreScheme(2);
}

// Names not found give null and are skipped; item views repaint their viewport because their items
// are drawn there.
void SettingsPage::RefreshLists() {
    for (const char* name :
         {"lbLib", "cmbZoom", "lbHistory", "cmbWaveStyle", "cmbWaveAnimate", "cmbModeAnimate"}) {
        QWidget* widget = targets_.Window->findChild<QWidget*>(QString::fromLatin1(name));
        if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            view->viewport()->update();
        } else if (widget) {
            widget->update();
        }
    }
}

void SettingsPage::MenuItem1Click() {
    // A negative choice means the dialog was left without a choice, and nothing changes.
    const int chosen = ChooseLook(targets_.Window, CurrentLook());
    if (chosen >= 0 && ApplyLook(chosen)) LookChanged();
}

void SettingsPage::LookChanged() {
    // The system colours may have changed, so every box is resolved again before the push, the
    // window text and the tooltips, which read the results.
    ApplyColours();
    PushDisplaySettings();
    ceUIColorChange();
    ceHintColorChange();
    for (ColourBox* box : boxes_) box->Refresh();
}

}  // namespace tq
