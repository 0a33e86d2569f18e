// The controls of the main window, built once in the constructor. Every control that the program's
// code or another window part looks up carries its designed name as objectName.
#include <QAction>
#include <QActionGroup>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ui/main_window.h"
#include "app/ui/tool_icons.h"
#include "capture/waveform_geometry.h"
#include "misc/ui/colour.h"

namespace tq {

namespace {

// Capture bytes a gauge shows at full height.
constexpr int kGaugeRange = 200000;
// Lines the hidden debug memo keeps; older ones are dropped so a long session cannot grow it
// without bound.
constexpr int kDebugMemoLines = 20000;

// The objectName lets other parts find the action with findChild, as InstallPages does for
// "MenuItem1" and "MenuChargerTest".
QAction* AddMenuItem(QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QToolButton* AddToolButton(QToolBar* bar, const char* name, const QString& caption, const QIcon& icon) {
    // The caption serves as both the label under the icon and the tooltip. Auto-raise keeps the
    // button flat until hovered.
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(caption);
    button->setToolTip(caption);
    button->setIcon(icon);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setAutoRaise(true);
    bar->addWidget(button);
    return button;
}

// A black reading panel in Impact 19 px (a condensed face where Impact is missing), wide enough
// for the widest text it can show.
QLabel* MakeReadingPanel(QWidget* parent, const ReadingPanel& panel, const QString& widestText) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(panel.Name));
    QFont font;
    // Qt tries the families in order, so the condensed face is used only where Impact is missing.
    font.setFamilies({QStringLiteral("Impact"), QStringLiteral("DejaVu Sans Condensed")});
    font.setPixelSize(19);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(
        QStringLiteral("QLabel { background-color: black; color: %1; }").arg(ToQColor(panel.Colour).name()));
    QFontMetrics metrics(font);
    // Padding of 10 px across and 8 px down around the widest text fixes the panel's size, so a
    // changing reading never resizes the panel or shifts the tool bar.
    label->setFixedSize(metrics.horizontalAdvance(widestText) + 10, metrics.height() + 8);
    return label;
}

// The width `text` needs when it may break once at a space: its longer line at the best break.
int WidestOfTwoLines(const QFontMetrics& metrics, const QString& text) {
    // The unbroken width covers a text with no space, which keeps this value.
    int widest = metrics.horizontalAdvance(text);
    // Each space is tried as the break point, and the smaller of the two halves' maxima is kept.
    // For "Device already in using", the breaks give "Device"/"already in using", "Device
    // already"/"in using" and "Device already in"/"using". The result is the longer line of
    // whichever split is narrowest. The loop ends when indexOf returns -1, and also at once if the
    // first space is at index 0.
    for (qsizetype at = text.indexOf(u' '); at > 0; at = text.indexOf(u' ', at + 1))
        widest = std::min(widest, std::max(metrics.horizontalAdvance(text.left(at)),
                                           metrics.horizontalAdvance(text.mid(at + 1))));
    return widest;
}

QWidget* AddPage(QTabWidget* pages, const char* name, const QString& caption) {
    auto* page = new QWidget(pages);
    // Page() in the window finds the tab page by this objectName, so the names here and there must
    // match.
    page->setObjectName(QString::fromLatin1(name));
    pages->addTab(page, caption);
    return page;
}

QProgressBar* MakeGauge(QWidget* parent, const char* name) {
    auto* gauge = new QProgressBar(parent);
    gauge->setObjectName(QString::fromLatin1(name));
    gauge->setOrientation(Qt::Vertical);
    // The gauge's full height stands for kGaugeRange bytes; it starts empty.
    gauge->setRange(0, kGaugeRange);
    gauge->setValue(0);
    gauge->setTextVisible(false);
    gauge->setFixedWidth(12);
    // The tooltip is the control's name, so it is not translated.
    gauge->setToolTip(QString::fromLatin1(name));
    return gauge;
}

}  // namespace

void TfmMain::BuildMenu() {
    // "&M" makes Alt+M open the menu.
    QMenu* menu = menuBar()->addMenu(QStringLiteral("菜单&M"));
    menu->setObjectName(QStringLiteral("menuMain"));
    AddMenuItem(menu, "MenuItem1", QStringLiteral("选择皮肤"));
    menu->addSeparator();
    AddMenuItem(menu, "N13", QStringLiteral("系统设置"));
    AddMenuItem(menu, "N14", QStringLiteral("仪器校准"));
    menu->addSeparator();
    AddMenuItem(menu, "menuUpdataFirmware", QStringLiteral("更新仪器固件程序"));
    AddMenuItem(menu, "N1", QStringLiteral("更改开机画面"));
    AddMenuItem(menu, "N2", QStringLiteral("仪器信息"));
    AddMenuItem(menu, "MenuChargerTest", QStringLiteral("充电器测试…"));
    AddMenuItem(menu, "MenuItem7", QStringLiteral("帮助"));
    menu->addSeparator();
    AddMenuItem(menu, "menuAbout", QStringLiteral("关于"));
}

void TfmMain::BuildToolBar() {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(24, 24));
    // This blocks the main window's context menu over the bar, whose entries could hide the tool
    // bar.
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, bar);

    QToolButton* open = AddToolButton(bar, "ToolButton11", QStringLiteral("打开"), OpenFileIcon());
    connect(open, &QToolButton::clicked, this, &TfmMain::ToolButton11Click);
    bar->addSeparator();
    AddToolButton(bar, "ToolButton3", QStringLiteral("放大"), ZoomInIcon());
    AddToolButton(bar, "ToolButton4", QStringLiteral("缩小"), ZoomOutIcon());
    AddToolButton(bar, "ToolButton5", QStringLiteral("原始大小"), ActualSizeIcon());
    cmbZoom_ = new QComboBox(bar);
    cmbZoom_->setObjectName(QStringLiteral("cmbZoom"));
    cmbZoom_->setMinimumContentsLength(8);
    cmbZoom_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The popup lists up to kZoomItemCount entries before it scrolls.
    cmbZoom_->setMaxVisibleItems(kZoomItemCount);
    for (const ZoomItem& item : ZoomTable) {
        // Text is handed over as UTF-8 bytes with an explicit length, so it need not end in a null
        // byte.
        cmbZoom_->addItem(QString::fromUtf8(item.Text.data(), static_cast<qsizetype>(item.Text.size())));
    }
    cmbZoom_->setCurrentIndex(kDefaultZoomItem);
    bar->addWidget(cmbZoom_);
    bar->addSeparator();
    QToolButton* normal = AddToolButton(bar, "tbNormal", QStringLiteral("普通"), NormalModeIcon());
    QToolButton* measure = AddToolButton(bar, "tbTest", QStringLiteral("测量"), MeasureModeIcon());
    for (QToolButton* b : {normal, measure}) b->setCheckable(true);
    normal->setChecked(true);
    // In an exclusive group, checking one mode unchecks the other. The group is parented to the
    // bar, so it is deleted with it.
    auto* modes = new QButtonGroup(bar);
    modes->setObjectName(QStringLiteral("modeGroup"));
    modes->setExclusive(true);
    modes->addButton(normal);
    modes->addButton(measure);
    bar->addSeparator();

    // The widest texts the panels can show, so they never change width with the readings.
    const std::array<QString, 7> widest = {QStringLiteral("-88.888V"), QStringLiteral("-8.888A"),
                                           QStringLiteral("-888.8W"),  QStringLiteral("D+:8.88V"),
                                           QStringLiteral("D-:8.88V"), QStringLiteral("CC1:8.88V"),
                                           QStringLiteral("CC2:8.88V")};
    auto* readings = new QWidget(bar);
    readings->setObjectName(QStringLiteral("pnlReadings"));
    auto* row = new QHBoxLayout(readings);
    row->setContentsMargins(2, 0, 2, 0);
    row->setSpacing(3);
    // widest[i] belongs to kReadingPanels[i], so the two must list the panels in the same order.
    // The array's seven entries bound the count of panels.
    for (size_t i = 0; i < kReadingPanels.size(); ++i) {
        readingPanels_[i] = MakeReadingPanel(readings, kReadingPanels[i], widest[i]);
        row->addWidget(readingPanels_[i]);
    }
    bar->addWidget(readings);

    spSkinStatusPanel2_ = new QLabel(bar);
    spSkinStatusPanel2_->setObjectName(QStringLiteral("spSkinStatusPanel2"));
    QFont statusFont(QStringLiteral("Arial"));
    statusFont.setPixelSize(14);
    statusFont.setBold(true);
    spSkinStatusPanel2_->setFont(statusFont);
    spSkinStatusPanel2_->setAlignment(Qt::AlignCenter);
    spSkinStatusPanel2_->setFrameShape(QFrame::StyledPanel);
    spSkinStatusPanel2_->setFrameShadow(QFrame::Sunken);
    // A status of several words may take two lines ("Device already in using"), so that the tool bar
    // holds every control at the window's default size in each build; one word stays on one line.
    spSkinStatusPanel2_->setWordWrap(true);
    // The panel's width is the widest of the three connection texts at its best two-line break,
    // plus 16 px for frame and margins. It is fixed so a state change never moves the controls
    // after it.
    QFontMetrics statusMetrics(statusFont);
    int statusWidth = 0;
    for (ConnectionState s :
         {ConnectionState::NotConnected, ConnectionState::Connected, ConnectionState::InUse}) {
        statusWidth = std::max(
            statusWidth, WidestOfTwoLines(statusMetrics, QString::fromStdString(ConnectionStatusText(s))));
    }
    spSkinStatusPanel2_->setFixedWidth(statusWidth + 16);
    bar->addWidget(spSkinStatusPanel2_);

    // The expanding spacer takes the spare width and pushes the receive switch to the bar's right
    // end.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);

    ToolButton10_ = AddToolButton(bar, "ToolButton10", QString(), ReceiveSwitchIcon(true));
    // This replaces the empty tooltip that AddToolButton set from the empty caption. The switch
    // starts on.
    ToolButton10_->setToolTip(QStringLiteral("接收波形数据开关"));
    ToolButton10_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolButton10_->setCheckable(true);
    ToolButton10_->setChecked(true);
    connect(ToolButton10_, &QToolButton::clicked, this, &TfmMain::ToolButton10Click);
}

QWidget* TfmMain::BuildWaveArea() {
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("pnlWaveArea"));
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);

    // The waveform view (pbWaveform with its scroll bar) is placed into pnlWave.
    pnlWave_ = new QWidget(area);
    pnlWave_->setObjectName(QStringLiteral("pnlWave"));
    // Autofill with a black window colour paints black wherever the waveform does not cover the
    // panel.
    pnlWave_->setAutoFillBackground(true);
    QPalette wavePalette = pnlWave_->palette();
    wavePalette.setColor(QPalette::Window, Qt::black);
    pnlWave_->setPalette(wavePalette);
    auto* waveLayout = new QVBoxLayout(pnlWave_);
    waveLayout->setContentsMargins(0, 0, 0, 0);
    waveLayout->setSpacing(0);
    // A stretch of 1 gives the waveform all the spare width; the gauges keep their fixed 12 px.
    row->addWidget(pnlWave_, 1);

    GaugeCC1_ = MakeGauge(area, "GaugeCC1");
    GaugeCC2_ = MakeGauge(area, "GaugeCC2");
    row->addWidget(GaugeCC1_);
    row->addWidget(GaugeCC2_);
    return area;
}

QWidget* TfmMain::BuildLeftPages() {
    spSkinPageControl1_ = new QTabWidget(this);
    spSkinPageControl1_->setObjectName(QStringLiteral("spSkinPageControl1"));
    AddPage(spSkinPageControl1_, "spSkinTabSheet1", QStringLiteral("协议分析"));
    AddPage(spSkinPageControl1_, "spSkinTabSheet3", QStringLiteral("苹果电源"));
    AddPage(spSkinPageControl1_, "spSkinTabSheet10", QStringLiteral("系统设置"));
    AddPage(spSkinPageControl1_, "spSkinTabSheet9", QStringLiteral("波形预览"));
    return spSkinPageControl1_;
}

QWidget* TfmMain::BuildRightPages() {
    spSkinPageControl2_ = new QTabWidget(this);
    spSkinPageControl2_->setObjectName(QStringLiteral("spSkinPageControl2"));
    AddPage(spSkinPageControl2_, "spSkinTabSheet7", QStringLiteral("PD控制器"));
    AddPage(spSkinPageControl2_, "spSkinTabSheet4", QStringLiteral("历史记录"));
    AddPage(spSkinPageControl2_, "spSkinTabSheet5", QStringLiteral("收藏夹"));
    AddPage(spSkinPageControl2_, "spSkinTabSheet6", QStringLiteral("磁盘"));
    QWidget* debug = AddPage(spSkinPageControl2_, "spSkinTabSheet2", QStringLiteral("调试信息"));
    Memo1_ = new QPlainTextEdit(debug);
    Memo1_->setObjectName(QStringLiteral("Memo1"));
    Memo1_->setReadOnly(true);
    // Past 20000 lines, QPlainTextEdit drops the oldest ones.
    Memo1_->setMaximumBlockCount(kDebugMemoLines);
    Memo1_->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* debugLayout = new QVBoxLayout(debug);
    debugLayout->setContentsMargins(0, 0, 0, 0);
    debugLayout->addWidget(Memo1_);
    return spSkinPageControl2_;
}

QWidget* TfmMain::BuildPages() {
    auto* pages = new QSplitter(Qt::Horizontal, this);
    // The name puts this splitter into NamedSplitters, so its sizes are saved at close and
    // restored at start.
    pages->setObjectName(QStringLiteral("splitterPages"));
    pages->setChildrenCollapsible(false);
    pages->addWidget(BuildLeftPages());
    pages->addWidget(BuildRightPages());
    // On resize, the left pages gain or lose two pixels for each one of the right pages.
    pages->setStretchFactor(0, 2);
    pages->setStretchFactor(1, 1);
    // These are the starting sizes; RestoreLayout replaces them only with two stored sizes for
    // this name.
    pages->setSizes({830, 430});
    return pages;
}

}  // namespace tq
