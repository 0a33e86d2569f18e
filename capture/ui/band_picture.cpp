#include "capture/ui/band_picture.h"

#include <algorithm>
#include <memory>

#include "capture/capture_intake.h"
#include "capture/ui/wave_bitmap.h"

namespace tq {

int64_t BandPicturePosition(const BandPictureOptions& options) {
    const int64_t tick = std::max<int64_t>(options.FromMs, 0) * 10000;
    return tick / ZoomOfItem(options.ZoomItem);
}

QImage RenderBandPicture(const TStoredCapture& capture, const BandPictureOptions& options) {
    auto captureSlots = std::make_unique<CaptureSlots>();
    // Every capture is drawn, also one without packets.
    const StoreResult stored =
        TakeCapture(*captureSlots, capture, CaptureAcceptance{.ValidWaveOnly = false}).Store;
    if (!stored.Accepted || stored.Slot < 0) return {};
    // A view just tall enough to hold the band: band `slot` then starts at row 0.
    const int height = kBandPictureHeight + kBandHeight * stored.Slot;
    WaveBitmap bitmap;
    bitmap.Resize(QSize(std::max(options.Width, 1), height));
    WaveViewState view;
    view.ZoomItem = std::clamp(options.ZoomItem, 0, kZoomItemCount - 1);
    view.Position = BandPicturePosition(options);
    bitmap.Render(*captureSlots, view, options.Settings);
    return bitmap.Image().copy(0, BandTop(height, stored.Slot), bitmap.Image().width(), kBandPictureHeight);
}

}  // namespace tq
