// A real capture drawn as the main window shows it (1260 x 591, the default look). The pictures go
// to $TQ740_WAVE_PNG_DIR when it is set, so that a person can look at them; the test checks what
// must be visible in them.
#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include "capture/capture_slots.h"
#include "capture/ui/wave_bitmap.h"
#include "capture/ui/wave_raster.h"
#include "files/capture_file.h"

namespace tq {
namespace {

int CountColour(const QImage& image, QRect area, TColour colour) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) n += image.pixel(x, y) == ToRgb32(colour);
    }
    return n;
}

TEST(WaveformPicture, NegotiationCaptureAtSeveralZooms) {
    CaptureReadResult file = ReadCaptureFile(TQ740_SOURCE_DIR "/captures/negotiation-20v.pdw");
    ASSERT_TRUE(file.Ok());
    CaptureSlots captureSlots;
    StoreResult placed = captureSlots.StoreCapture(file.Capture, false);
    ASSERT_EQ(placed.Slot, 0);
    captureSlots.StoreCapture(file.Capture, false);  // bands 0 and 1 both hold it
    const TCaptureRecord& slot = captureSlots[0];
    ASSERT_FALSE(slot.DecodeLists.Packets.empty());

    WaveBitmap bitmap;
    bitmap.Resize(QSize(1260, 591));
    WaveDisplaySettings settings;
    const QString folder = qEnvironmentVariable("TQ740_WAVE_PNG_DIR");
    const int32_t firstPacket = slot.DecodeLists.Packets.front().StartTick;

    struct View {
        const char* name;
        int zoomItem;
        int32_t leftTick;
    };
    const View views[] = {
        {"start-item6", 6, 0},
        {"packet-item0", 0, firstPacket - 200},
        {"packet-item3", 3, firstPacket - 500},
        {"end-item0", 0, firstPacket + 6400},
        {"packet-item6", 6, firstPacket - 3000},
        {"whole-item15", 15, 0},
        {"whole-item29", 29, 0},
    };
    for (const View& v : views) {
        WaveViewState view;
        view.ZoomItem = v.zoomItem;
        view.Position = std::max(0, v.leftTick) / ZoomOfItem(v.zoomItem);
        view.MeasureMode = true;
        view.MarkerA = firstPacket;
        view.MarkerB = firstPacket + 2000;
        bitmap.Render(captureSlots, view, settings);
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            bitmap.Image().save(folder + "/negotiation-20v-" + v.name + ".png");
            // Band 0's left part three times as large, to look at single pixels.
            const QImage detail = bitmap.Image().copy(QRect(0, BandTop(591, 0) - 12, 420, 170));
            detail.scaled(detail.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                .save(folder + "/negotiation-20v-" + v.name + "-detail.png");
        }
        // Band 0 shows the wave and, where the packets are in view, the packet row.
        const int top = BandTop(591, 0);
        EXPECT_GT(CountColour(bitmap.Image(), QRect(0, top + 13, 1260, 14), settings.Wave), 0) << v.name;
        if (v.leftTick > 0) {
            EXPECT_GT(CountColour(bitmap.Image(), QRect(0, top + 28 + 59, 1260, 14), 0x44DC4D), 0) << v.name;
        }
    }
}

}  // namespace
}  // namespace tq
