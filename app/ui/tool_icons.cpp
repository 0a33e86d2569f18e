/*
 * Paints the tool bar's icons in code. Draw gives each painting function a transparent,
 * antialiased 24×24 pixmap, so every coordinate below is in pixels of that square. The three zoom
 * icons share DrawLens and differ only in the sign drawn in the lens. The receive switch picks its
 * lamp colours from its argument.
 */
#include "app/ui/tool_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace tq {

namespace {

constexpr int kIconSize = 24;

// The painting function must draw only inside the 24-pixel square; anything outside it is clipped.
QIcon Draw(const std::function<void(QPainter&)>& paint) {
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    paint(p);
    return QIcon(pixmap);
}

// A magnifying glass with an optional sign or text in its lens.
void DrawLens(QPainter& p, const QString& sign) {
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 2.5));
    // The handle runs diagonally from just outside the lens (centre (9, 9), radius 7) down to (21,
    // 21), and is drawn before the lens.
    p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
    p.setPen(QPen(QColor(0x20, 0x60, 0xA0), 2));
    p.setBrush(QColor(0xE8, 0xF4, 0xFF));
    p.drawEllipse(QRectF(2, 2, 14, 14));
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    if (sign == QLatin1String("+")) {
        // Both strokes are 7 pixels long and cross at the lens centre (9, 9); the minus sign is
        // the horizontal one alone.
        p.drawLine(QPointF(5.5, 9), QPointF(12.5, 9));
        p.drawLine(QPointF(9, 5.5), QPointF(9, 12.5));
    } else if (sign == QLatin1String("-")) {
        p.drawLine(QPointF(5.5, 9), QPointF(12.5, 9));
    } else {
        // Any other sign is drawn as text, 7 pixels high and bold, centred in the lens; "1:1"
        // takes this path.
        QFont font = p.font();
        font.setPixelSize(7);
        font.setBold(true);
        p.setFont(font);
        p.drawText(QRectF(2, 2, 14, 14), Qt::AlignCenter, sign);
    }
}

}  // namespace

QIcon OpenFileIcon() {
    return Draw([](QPainter& p) {
        p.setPen(QPen(QColor(0x8A, 0x60, 0x10), 1.2));
        p.setBrush(QColor(0xF0, 0xC0, 0x40));
        // The folder's back is a rectangle; the lighter front flap is drawn over it as a slanted
        // path from (2, 20) up to (6, 10) and across to (22, 10).
        p.drawRect(QRectF(2, 6, 18, 14));
        p.setBrush(QColor(0xFF, 0xDD, 0x70));
        QPainterPath front;
        front.moveTo(2, 20);
        front.lineTo(6, 10);
        front.lineTo(22, 10);
        front.lineTo(19, 20);
        front.closeSubpath();
        p.drawPath(front);
    });
}

QIcon ZoomInIcon() {
    return Draw([](QPainter& p) { DrawLens(p, QStringLiteral("+")); });
}
QIcon ZoomOutIcon() {
    return Draw([](QPainter& p) { DrawLens(p, QStringLiteral("-")); });
}
QIcon ActualSizeIcon() {
    return Draw([](QPainter& p) { DrawLens(p, QStringLiteral("1:1")); });
}

QIcon NormalModeIcon() {
    return Draw([](QPainter& p) {
        // An outlined pointer with its tip at (6, 2), a notch at (10, 15) and its tail running
        // down to (13, 22).
        QPainterPath arrow;
        arrow.moveTo(6, 2);
        arrow.lineTo(6, 19);
        arrow.lineTo(10, 15);
        arrow.lineTo(13, 22);
        arrow.lineTo(16, 21);
        arrow.lineTo(13, 14);
        arrow.lineTo(18, 14);
        arrow.closeSubpath();
        p.setPen(QPen(Qt::black, 1.2));
        p.setBrush(Qt::white);
        p.drawPath(arrow);
    });
}

QIcon MeasureModeIcon() {
    return Draw([](QPainter& p) {
        // Two dotted red uprights at x = 5 and x = 19 mark the ends, with a dark line between them
        // carrying an arrowhead at each end.
        p.setPen(QPen(QColor(0xC0, 0x00, 0x00), 1.5, Qt::DotLine));
        p.drawLine(QPointF(5, 2), QPointF(5, 22));
        p.drawLine(QPointF(19, 2), QPointF(19, 22));
        p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.5));
        p.drawLine(QPointF(6, 12), QPointF(18, 12));
        p.drawLine(QPointF(6, 12), QPointF(9, 9));
        p.drawLine(QPointF(6, 12), QPointF(9, 15));
        p.drawLine(QPointF(18, 12), QPointF(15, 9));
        p.drawLine(QPointF(18, 12), QPointF(15, 15));
    });
}

QIcon ReceiveSwitchIcon(bool receiving) {
    return Draw([receiving](QPainter& p) {
        // The lamp's centre is (12, 12), but the gradient's centre is (10, 10) with radius 11.
        // This puts the light spot up and to the left and darkens the colour towards the rim.
        QRadialGradient glow(QPointF(10, 10), 11);
        if (receiving) {
            glow.setColorAt(0, QColor(0xB0, 0xFF, 0xB0));
            glow.setColorAt(1, QColor(0x00, 0x90, 0x00));
        } else {
            glow.setColorAt(0, QColor(0xE0, 0xE0, 0xE0));
            glow.setColorAt(1, QColor(0x70, 0x70, 0x70));
        }
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.2));
        p.setBrush(glow);
        p.drawEllipse(QRectF(2, 2, 20, 20));
    });
}

}  // namespace tq
