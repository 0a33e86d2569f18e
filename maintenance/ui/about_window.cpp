/*
 * Builds the About dialog around one picture and animates its height. Showing it starts a 10 ms
 * timer that grows the window by kStep up to the picture's height. A close or Esc first turns the
 * timer round, so the window shrinks before the dialog is really rejected. The picture's label is
 * event-filtered: hovering sets the hand cursor, and a press opens the link whose rectangle holds
 * the point, using AboutLinkAt and the four targets given at construction. open_ and the timer are
 * the shared state that MayClose reads and flips.
 */
#include "maintenance/ui/about_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QUrl>

namespace tq {

// Returns the index of the first rectangle containing the point, edges included. The cursor test
// uses CursorTop and the click test ClickTop, so on the web link a point at x 200, y 318 is
// clickable but keeps the arrow cursor. Outside all four it returns nullopt.
std::optional<int> AboutLinkAt(int x, int y, bool forCursor) {
    for (size_t i = 0; i < kAboutLinkAreas.size(); ++i) {
        const AboutLinkArea& a = kAboutLinkAreas[i];
        const int top = forCursor ? a.CursorTop : a.ClickTop;
        if (x >= a.Left && x <= a.Right && y >= top && y <= a.Bottom) return static_cast<int>(i);
    }
    return std::nullopt;
}

// Draws the fallback card at the full picture size: a title, two centred lines (the second is the
// application's display name), and for each link rectangle a right-aligned label plus an
// underline. The label's box ends at 40 + (Left - 50) = Left - 10, so it sits 10 pixels left of
// the rectangle, and the underline lies 4 pixels above the rectangle's bottom.
QImage TfmAbout::PlainCard() {
    QImage card(kPictureWidth, kPictureHeight, QImage::Format_RGB32);
    card.fill(QColor(0xE8, 0xE8, 0xE8));
    QPainter p(&card);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont title = p.font();
    title.setPixelSize(40);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0x20, 0x40, 0x80));
    p.drawText(QRect(0, 40, kPictureWidth, 60), Qt::AlignCenter, QStringLiteral("TQ-740"));
    QFont text = p.font();
    text.setPixelSize(16);
    text.setBold(false);
    p.setFont(text);
    p.setPen(Qt::black);
    p.drawText(QRect(0, 100, kPictureWidth, 30), Qt::AlignCenter, QStringLiteral("USB PD 协议分析仪"));
    p.drawText(QRect(0, 130, kPictureWidth, 30), Qt::AlignCenter, QApplication::applicationDisplayName());
    // The labels are in the same order as kAboutLinkAreas, and the loop indexes this array with
    // the rectangle index.
    const char* rows[] = {"邮箱", "网站", "联系", "商店"};
    p.setPen(QColor(0x40, 0x40, 0x40));
    for (size_t i = 0; i < kAboutLinkAreas.size(); ++i) {
        const AboutLinkArea& a = kAboutLinkAreas[i];
        p.drawText(QRect(40, a.ClickTop, a.Left - 50, a.Bottom - a.ClickTop),
                   Qt::AlignVCenter | Qt::AlignRight, QString::fromUtf8(rows[i]));
        p.drawLine(a.Left, a.Bottom - 4, a.Right, a.Bottom - 4);
    }
    return card;
}

// The picture's size fixes the window: the label is sized to the pixmap, the width is fixed to it,
// and fullHeight_ records where the opening roll stops. The window is centred on the primary
// screen using the full height, though it first appears only one step tall.
TfmAbout::TfmAbout(const QImage& picture, std::array<std::string, 4> links, QWidget* parent)
    : QDialog(parent), links_(std::move(links)) {
    setObjectName(QStringLiteral("fmAbout"));
    setWindowTitle(QStringLiteral("About"));
    setToolTip(QStringLiteral("About"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(0xE8, 0xE8, 0xE8));  // 15263976
    setPalette(background);
    setAutoFillBackground(true);

    Image1_ = new QLabel(this);
    Image1_->setObjectName(QStringLiteral("Image1"));
    Image1_->setPixmap(QPixmap::fromImage(picture.isNull() ? PlainCard() : picture));
    Image1_->adjustSize();
    Image1_->move(0, 0);
    Image1_->setMouseTracking(true);
    // Mouse tracking makes move events reach the filter with no button held, so the cursor can
    // change on hover.
    Image1_->installEventFilter(this);
    fullHeight_ = Image1_->height();
    setFixedWidth(Image1_->width());
    setFixedHeight(fullHeight_);
    if (QScreen* screen = QApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move((area.width() - width()) / 2, (area.height() - fullHeight_) / 2);
    }

    Timer1_.setObjectName(QStringLiteral("Timer1"));
    Timer1_.setInterval(10);
    connect(&Timer1_, &QTimer::timeout, this, &TfmAbout::Timer1Timer);
}

// Every show starts again from one step tall. Setting open_ here means a close during the roll
// turns it round.
void TfmAbout::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    setFixedHeight(kStep);
    open_ = true;
    Timer1_.start();
}

// While open_ is set, each tick grows the height by kStep and clamps it on the step that would
// pass fullHeight_. For a 458-pixel picture the ticks give 60, 90 and so on up to 450; the next
// value, 480, exceeds 458, so the window snaps to 458 and the timer stops. While closing, each
// tick shrinks the height until the next value would fall below one step, then stops and rejects
// the dialog.
void TfmAbout::Timer1Timer() {
    if (open_) {
        const int height = this->height() + kStep;
        if (height > fullHeight_) {
            Timer1_.stop();
            setFixedHeight(fullHeight_);  // snaps to the picture
        } else {
            setFixedHeight(height);
        }
        return;
    }
    const int height = this->height() - kStep;
    if (height < kStep) {
        Timer1_.stop();
        QDialog::reject();
    } else {
        setFixedHeight(height);
    }
}

// The first close request while open turns the roll round and is refused. While the roll-up timer
// is active, further requests are refused too, so only the timer's final reject ends the dialog.
bool TfmAbout::MayClose() {
    if (open_) {
        // Turn round: roll up from the current height; the timer closes the window at the end.
        open_ = false;
        Timer1_.start();
        return false;
    }
    return !Timer1_.isActive();
}

void TfmAbout::closeEvent(QCloseEvent* event) {
    if (!MayClose()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfmAbout::reject() {
    if (MayClose()) QDialog::reject();
}

// A press on the picture is consumed whether or not it hits a link. Move events go on to QDialog
// after the cursor is set.
bool TfmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1_) {
        if (event->type() == QEvent::MouseMove) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            Image1_->setCursor(AboutLinkAt(at.x(), at.y(), true) ? Qt::PointingHandCursor : Qt::ArrowCursor);
        } else if (event->type() == QEvent::MouseButtonPress) {
            const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
            if (std::optional<int> link = AboutLinkAt(at.x(), at.y(), false)) OpenLink(*link);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// index comes from AboutLinkAt, so it lies in 0..3. LinkOpened is emitted only for a non-empty
// target, and before the desktop is asked to open it.
void TfmAbout::OpenLink(int index) {
    const std::string& target = links_[static_cast<size_t>(index)];
    if (target.empty()) return;
    const QString text = QString::fromStdString(target);
    emit LinkOpened(text);
    QDesktopServices::openUrl(QUrl::fromUserInput(text));
}

}  // namespace tq
