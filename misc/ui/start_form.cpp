/*
 * Builds the splash window from the about picture, or from a drawn name card when the picture is
 * missing. The picture gets a black frame and is shown centred on the primary screen.
 * ShowAndRecordTick records when the window appeared, so RemainingMs can tell the caller how much
 * longer to keep it up.
 */
#include "misc/ui/start_form.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <chrono>

namespace tq {

namespace {

// Without a picture the splash still tells what is starting.
QImage NamePlate() {
    QImage plate(420, 220, QImage::Format_RGB32);
    plate.fill(QColor(0x20, 0x24, 0x2C));
    QPainter p(&plate);
    p.setPen(QColor(0xFF, 0xD7, 0x00));
    QFont title("Arial");
    title.setPixelSize(56);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(0, 30, plate.width(), 90), Qt::AlignCenter, QStringLiteral("TQ-740"));
    QFont line("Arial");
    line.setPixelSize(16);
    p.setFont(line);
    p.setPen(QColor(0x00, 0xFF, 0xFF));
    p.drawText(QRect(0, 120, plate.width(), 30), Qt::AlignCenter, QStringLiteral("USB Type-C / USB PD"));
    return plate;
}

}  // namespace

uint32_t MillisecondTick() {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Truncating to 32 bits wraps about every 49.7 days. RemainingMs subtracts ticks as unsigned
    // numbers, so a difference across a wrap still comes out right.
    return static_cast<uint32_t>(ms.count());
}

QImage TfmStart::FramedPicture(const QImage& picture) {
    QImage framed = picture.convertToFormat(QImage::Format_RGB32);
    // A null picture is returned as it is, with no frame drawn.
    if (framed.isNull()) return framed;
    QPainter p(&framed);
    p.setPen(Qt::black);
    // Using width - 1 and height - 1 puts the one-pixel frame on the last column and row.
    p.drawRect(0, 0, framed.width() - 1, framed.height() - 1);
    return framed;
}

TfmStart::TfmStart(const QImage& picture, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      Image1_(new QLabel(this)) {
    setObjectName(QStringLiteral("fmStart"));
    Image1_->setObjectName(QStringLiteral("Image1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Image1_);
    QImage shown = FramedPicture(picture.isNull() ? NamePlate() : picture);
    Image1_->setPixmap(QPixmap::fromImage(shown));
    setFixedSize(shown.size());
}

void TfmStart::ShowAndRecordTick() {
    if (QScreen* screen = QApplication::primaryScreen()) {
        QRect area = screen->geometry();
        move(area.center() - rect().center());
    }
    show();
    repaint();
    // Lets the window paint before start-up work blocks the event loop, without acting on clicks
    // or keys in the meantime.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The tick is taken after the window is visible, so the minimum time counts from when the
    // window could be seen.
    shownTick_ = MillisecondTick();
}

uint32_t TfmStart::RemainingMs() const {
    uint32_t elapsed = MillisecondTick() - shownTick_;
    // For example, shown at tick 1000 and asked at 1500: 500 ms have elapsed, so 1500 ms remain.
    return elapsed >= kMinimumSplashMs ? 0 : kMinimumSplashMs - elapsed;
}

}  // namespace tq
