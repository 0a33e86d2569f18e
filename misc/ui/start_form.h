#pragma once
// The splash window TfmStart: borderless, centred, sized to its picture, shown while the program
// starts and kept up for at least kMinimumSplashMs.
#include <QImage>
#include <QWidget>

#include <cstdint>

class QLabel;

namespace tq {

inline constexpr uint32_t kMinimumSplashMs = 2000;

// Milliseconds of the steady clock as a wrapping 32-bit tick; differences are taken unsigned.
uint32_t MillisecondTick();

class TfmStart : public QWidget {
    Q_OBJECT
public:
    // An empty picture (the about picture could not be decoded) leaves the window without one; it
    // then shows the program's name on a plain card.
    explicit TfmStart(const QImage& picture, QWidget* parent = nullptr);

    // Shows the window, paints it at once and records the tick.
    void ShowAndRecordTick();
    uint32_t ShownTick() const { return shownTick_; }
    // Milliseconds still to wait before the splash may go (0 when the minimum has passed).
    uint32_t RemainingMs() const;

    // The picture with a one-pixel black frame along its outer edge.
    static QImage FramedPicture(const QImage& picture);

private:
    QLabel* Image1_;
    uint32_t shownTick_ = 0;
};

}  // namespace tq
