// tq740-cli render: the picture of a capture's band is the view's own band, pixel for pixel.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

#include "capture/ui/band_picture.h"
#include "capture/ui/waveform_view.h"
#include "files/capture_file.h"

namespace tq {
namespace {

// The recorded capture that both tests render.
const std::string kCapture = std::string(TQ740_SOURCE_DIR) + "/captures/negotiation-20v.pdw";

// QImage equality also compares format, so both sides are brought to RGB32 first. Without this, a
// difference in format alone would fail pictures whose pixels agree.
QImage Rgb(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST(BandPicture, IsTheBandTheViewShows) {
    const CaptureReadResult read = ReadCaptureFile(kCapture);
    ASSERT_EQ(read.Status, CaptureReadStatus::Ok);
    struct Case {
        int ZoomItem;
        int64_t FromMs;
        int Width;
    };
    // Three cases, each with a zoom item, a start in milliseconds and a width. SCOPED_TRACE names
    // the zoom and start of any case that fails.
    for (const Case c : {Case{kDefaultZoomItem, 0, 640}, Case{3, 1, 900}, Case{12, 2, 500}}) {
        SCOPED_TRACE(std::to_string(c.ZoomItem) + " " + std::to_string(c.FromMs));
        BandPictureOptions options;
        options.ZoomItem = c.ZoomItem;
        options.FromMs = c.FromMs;
        options.Width = c.Width;
        const QImage picture = RenderBandPicture(read.Capture, options);
        ASSERT_EQ(picture.size(), QSize(c.Width, kBandPictureHeight));

        CaptureSlots captureSlots;
        QWidget parent;
        // The scroll bar and view are owned by the stack parent, so both are deleted at the end of
        // each iteration.
        auto* scrollBar = new QScrollBar(&parent);
        auto* view = new WaveformView(captureSlots, scrollBar, &parent);
        // The view is far taller than one band; BandTop finds where the stored slot's band begins
        // within it.
        const int height = 700;
        view->resize(c.Width, height);
        const StoreResult stored = captureSlots.StoreCapture(read.Capture, true);
        ASSERT_TRUE(stored.Accepted);
        view->setZoomIndex(c.ZoomItem);
        // updateScrollRange sets the scroll bar's range for this zoom. The picture's position must
        // fall inside that range, or setValue would clamp it and the two images would start at
        // different times.
        view->updateScrollRange(0);
        const int64_t position = BandPicturePosition(options);
        ASSERT_LE(position, scrollBar->maximum());
        scrollBar->setValue(static_cast<int>(position));
        view->redrawWaveform();
        const QImage shown = view->grab().toImage();
        EXPECT_EQ(Rgb(shown.copy(0, BandTop(height, stored.Slot), c.Width, kBandPictureHeight)),
                  Rgb(picture));
    }
}

TEST(BandPicture, TheCommandLineWritesIt) {
    QTemporaryDir dir;
    const std::string out = (dir.path() + "/band.png").toStdString();
    // The offscreen platform lets the tool render without a display, and every path is
    // single-quoted for the shell.
    const std::string command = std::string("QT_QPA_PLATFORM=offscreen '") + TQ740_CLI_PATH + "' render '" +
                                kCapture + "' '" + out + "' --zoom 3 --from 1 --width 900";
    ASSERT_EQ(std::system(command.c_str()), 0);
    BandPictureOptions options;
    options.ZoomItem = 3;
    options.FromMs = 1;
    options.Width = 900;
    const QImage written(QString::fromStdString(out));
    // The PNG the tool writes must equal the in-process render made with the same options.
    EXPECT_EQ(Rgb(written), Rgb(RenderBandPicture(ReadCaptureFile(kCapture).Capture, options)));

    // Zoom item 99 must be refused with a non-zero exit status; the tool's error output is
    // discarded.
    const std::string bad =
        std::string("'") + TQ740_CLI_PATH + "' render '" + kCapture + "' '" + out + "' --zoom 99 2>/dev/null";
    EXPECT_NE(std::system(bad.c_str()), 0);
}

}  // namespace
}  // namespace tq
