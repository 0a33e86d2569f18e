#include "app/ui/colour_box.h"

#include <QColorDialog>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

#include <span>

#include "app/ui/system_colours.h"
#include "misc/ui/colour.h"

namespace tq {

namespace {

struct NamedColour {
    TColour Value;
    const char* Name;
};

const NamedColour kBasicColours[] = {
    {0x000000, "黑色"}, {0x000080, "褐红"}, {0x008000, "绿色"},   {0x008080, "橄榄"},
    {0x800000, "深蓝"}, {0x800080, "紫色"}, {0x808000, "青色"},   {0x808080, "灰色"},
    {0xC0C0C0, "银色"}, {0x0000FF, "红色"}, {0x00FF00, "亮绿"},   {0x00FFFF, "黄色"},
    {0xFF0000, "蓝色"}, {0xFF00FF, "紫红"}, {0xFFFF00, "浅绿蓝"}, {0xFFFFFF, "白色"},
};

const NamedColour kSystemColours[] = {
    {SystemColour(kSysWindow), "窗口背景"},         {SystemColour(kSysWindowText), "窗口文字"},
    {SystemColour(kSysButtonFace), "按钮表面"},     {SystemColour(kSysButtonText), "按钮文字"},
    {SystemColour(kSysHighlight), "选中背景"},      {SystemColour(kSysHighlightText), "选中文字"},
    {SystemColour(kSysInfoBackground), "提示背景"}, {SystemColour(kSysInfoText), "提示文字"},
    {SystemColour(kSysGrayText), "灰色文字"},       {SystemColour(kSysMenu), "菜单"},
    {SystemColour(kSysMenuText), "菜单文字"},       {SystemColour(kSysDesktop), "桌面"},
};

QIcon Swatch(const QColor& colour) {
    QPixmap pixmap(16, 12);
    pixmap.fill(colour);
    QPainter painter(&pixmap);
    painter.setPen(Qt::gray);
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    return QIcon(pixmap);
}

}  // namespace

ColourBox::ColourBox(const char* name, QWidget* parent) : QToolButton(parent) {
    setObjectName(QString::fromLatin1(name));
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setMinimumWidth(110);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    BuildMenu();
    SetValue(0);
}

void ColourBox::BuildMenu() {
    auto* menu = new QMenu(this);
    for (const NamedColour& c : kBasicColours) {
        QAction* action = menu->addAction(Swatch(ToQColor(c.Value)), QString::fromUtf8(c.Name));
        connect(action, &QAction::triggered, this, [this, value = c.Value] { Choose(value); });
    }
    QMenu* system = menu->addMenu(QStringLiteral("系统颜色"));
    for (const NamedColour& c : kSystemColours) {
        QAction* action = system->addAction(QString::fromUtf8(c.Name));
        connect(action, &QAction::triggered, this, [this, value = c.Value] { Choose(value); });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("其他颜色...")), &QAction::triggered, this, [this] {
        QColor chosen =
            QColorDialog::getColor(ToQColor(ResolveColour(value_, SystemColoursOf(palette()))), this);
        if (chosen.isValid()) Choose(ToColour(chosen));
    });
    setMenu(menu);
}

QString ColourBox::ValueText(TColour value) {
    using Table = std::span<const NamedColour>;
    for (Table table : {Table(kBasicColours), Table(kSystemColours)}) {
        for (const NamedColour& c : table) {
            if (c.Value == value) return QString::fromUtf8(c.Name);
        }
    }
    if (IsSystemColour(value)) {
        return QStringLiteral("系统颜色%1").arg(static_cast<uint32_t>(value) & 0xFFu);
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
