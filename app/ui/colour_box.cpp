/*
 * Provides the colour button of the settings page: a tool button whose popup menu offers basic
 * colours, a submenu of system colours and the colour dialog. Every menu choice goes through
 * Choose, which stores the value with SetValue and emits Changed; SetValue on its own only
 * redraws. Refresh resolves system colours against the widget's current palette, and changeEvent
 * calls it on each palette change. A stored system colour therefore follows the look while the
 * stored value stays the same.
 */
#include "app/ui/colour_box.h"

#include <QColorDialog>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <span>

#include "app/ui/system_colours.h"
#include "misc/tri_text.h"
#include "misc/ui/colour.h"

namespace tq {

namespace {

struct NamedColour {
    TColour Value;
    TriText Name;
};

constexpr TriText kSystemColoursMenu = {"系统颜色", "系統顏色", "System colours"};
constexpr TriText kOtherColour = {"其他颜色...", "其他顏色...", "Other colour..."};
// Followed by the colour's index in the system's scheme.
constexpr TriText kSystemColourNumber = {"系统颜色", "系統顏色", "System colour "};

QString Text(const TriText& text) {
    return QString::fromStdString(Pick(text));
}

// Values are 0x00BBGGRR, so 0x0000FF is red and 0x000080 is maroon.
constexpr NamedColour kBasicColours[] = {
    {0x000000, {"黑色", "黑色", "Black"}},    {0x000080, {"褐红", "褐紅", "Maroon"}},
    {0x008000, {"绿色", "綠色", "Green"}},    {0x008080, {"橄榄", "橄欖", "Olive"}},
    {0x800000, {"深蓝", "深藍", "Navy"}},     {0x800080, {"紫色", "紫色", "Purple"}},
    {0x808000, {"青色", "青色", "Teal"}},     {0x808080, {"灰色", "灰色", "Gray"}},
    {0xC0C0C0, {"银色", "銀色", "Silver"}},   {0x0000FF, {"红色", "紅色", "Red"}},
    {0x00FF00, {"亮绿", "亮綠", "Lime"}},     {0x00FFFF, {"黄色", "黃色", "Yellow"}},
    {0xFF0000, {"蓝色", "藍色", "Blue"}},     {0xFF00FF, {"紫红", "紫紅", "Fuchsia"}},
    {0xFFFF00, {"浅绿蓝", "淺綠藍", "Aqua"}}, {0xFFFFFF, {"白色", "白色", "White"}},
};

// These are stored as system colours rather than their current values, so a chosen entry keeps
// following the palette.
constexpr NamedColour kSystemColours[] = {
    {SystemColour(kSysWindow), {"窗口背景", "視窗背景", "Window"}},
    {SystemColour(kSysWindowText), {"窗口文字", "視窗文字", "Window text"}},
    {SystemColour(kSysButtonFace), {"按钮表面", "按鈕表面", "Button face"}},
    {SystemColour(kSysButtonText), {"按钮文字", "按鈕文字", "Button text"}},
    {SystemColour(kSysHighlight), {"选中背景", "選中背景", "Highlight"}},
    {SystemColour(kSysHighlightText), {"选中文字", "選中文字", "Highlighted text"}},
    {SystemColour(kSysInfoBackground), {"提示背景", "提示背景", "Hint background"}},
    {SystemColour(kSysInfoText), {"提示文字", "提示文字", "Hint text"}},
    {SystemColour(kSysGrayText), {"灰色文字", "灰色文字", "Gray text"}},
    {SystemColour(kSysMenu), {"菜单", "選單", "Menu"}},
    {SystemColour(kSysMenuText), {"菜单文字", "選單文字", "Menu text"}},
    {SystemColour(kSysDesktop), {"桌面", "桌面", "Desktop"}},
};

QIcon Swatch(const QColor& colour) {
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    // With a one-pixel pen, drawRect covers width+1 by height+1 pixels, hence the -1 that keeps
    // the grey border inside the 16x12 swatch.
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}

}  // namespace

std::vector<TriText> ColourBoxTexts() {
    // The list holds the three menu texts first, then the sixteen basic and twelve system colour
    // names in table order.
    std::vector<TriText> texts = {kSystemColoursMenu, kOtherColour, kSystemColourNumber};
    for (const NamedColour& c : kBasicColours) texts.push_back(c.Name);
    for (const NamedColour& c : kSystemColours) texts.push_back(c.Name);
    return texts;
}

ColourBox::ColourBox(const char* name, QWidget* parent) : QToolButton(parent) {
    setObjectName(QString::fromLatin1(name));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMinimumWidth(110);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    BuildMenu();
    // The menu is built first, then the box starts at black without emitting Changed.
    SetValue(0);
}

void ColourBox::BuildMenu() {
    auto* menu = new QMenu(this);
    for (const NamedColour& c : kBasicColours) {
        QAction* action = menu->addAction(Swatch(ToQColor(c.Value)), Text(c.Name));
        // Each lambda holds its own copy of the colour, so every action keeps the value it was
        // made with.
        connect(action, &QAction::triggered, this, [this, value = c.Value] { Choose(value); });
    }
    QMenu* system = menu->addMenu(Text(kSystemColoursMenu));
    for (const NamedColour& c : kSystemColours) {
        QAction* action = system->addAction(Text(c.Name));
        connect(action, &QAction::triggered, this, [this, value = c.Value] { Choose(value); });
    }
    menu->addSeparator();
    connect(menu->addAction(Text(kOtherColour)), &QAction::triggered, this, [this] {
        // The dialog opens on the box's colour as drawn; a cancelled dialog returns an invalid
        // colour and changes nothing. A colour picked here is stored as a plain colour even if it
        // equals a system colour's current value.
        QColor chosen =
            QColorDialog::getColor(ToQColor(ResolveColour(value_, SystemColoursOf(palette()))), this);
        if (chosen.isValid()) Choose(ToColour(chosen));
    });
    setMenu(menu);
}

QString ColourBox::ValueText(TColour value) {
    using Table = std::span<const NamedColour>;
    // The basic table is searched first, so a dialog colour of 0x0000FF still reads "Red".
    for (Table table : {Table(kBasicColours), Table(kSystemColours)}) {
        for (const NamedColour& c : table) {
            if (c.Value == value) return Text(c.Name);
        }
    }
    if (IsSystemColour(value)) {
        // A system colour with no name, such as SystemColour(kSysScrollBar), reads as the numbered
        // text followed by its index, here 0.
        return Text(kSystemColourNumber) + QString::number(static_cast<uint32_t>(value) & 0xFFu);
    }
    return ToQColor(value).name().toUpper();
}

void ColourBox::SetValue(TColour value) {
    value_ = value;
    Refresh();
}

void ColourBox::Choose(TColour value) {
    SetValue(value);
    emit Changed();
}

void ColourBox::Refresh() {
    setIcon(Swatch(ToQColor(ResolveColour(value_, SystemColoursOf(palette())))));
    setText(ValueText(value_));
}

void ColourBox::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) Refresh();
    QToolButton::changeEvent(event);
}

}  // namespace tq
