#include "misc/ui/menu_strip.h"

#include <QEvent>
#include <QMenu>
#include <QPainter>

namespace tq {

namespace {

class MenuStrip : public QObject {
public:
    MenuStrip(QMenu* menu, QImage strip) : QObject(menu), strip_(std::move(strip)) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        auto* menu = static_cast<QMenu*>(watched);
        // The menu paints its items first; the strip goes over its left margin after.
        static_cast<QObject*>(menu)->event(event);
        QPainter p(menu);
        // Bottom-aligned and unscaled: a shorter menu shows the strip's lower part, a taller one
        // continues its top colour upwards.
        const int top = menu->height() - strip_.height();
        if (top > 0) p.fillRect(QRect(0, 0, strip_.width(), top), strip_.pixelColor(strip_.width() / 2, 0));
        p.drawImage(QPoint(0, top), strip_);
        return true;
    }

private:
    QImage strip_;
};

}  // namespace

void AttachMenuStrip(QMenu* menu, const QImage& strip) {
    if (!menu || strip.isNull()) return;
    QMargins margins = menu->contentsMargins();
    margins.setLeft(margins.left() + strip.width());
    menu->setContentsMargins(margins);
    menu->installEventFilter(new MenuStrip(menu, strip));
}

}  // namespace tq
