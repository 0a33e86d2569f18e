#pragma once
// One capture's band as a picture, drawn by the waveform view's own WaveBitmap: for reports and
// scripts (tq740-cli render) without a window.
#include <QImage>

#include <cstdint>

#include "capture/capture_slots.h"
#include "capture/waveform_geometry.h"
#include "capture/waveform_settings.h"

namespace tq {

struct BandPictureOptions {
    int ZoomItem = kDefaultZoomItem;  // an item of the zoom box (0 .. 29)
    int64_t FromMs = 0;               // time at the left edge (after the 10-pixel margin)
    int Width = 1000;
    WaveDisplaySettings Settings;
};

// The scroll position (pixels of content) that puts FromMs at the left edge at the zoom.
int64_t BandPicturePosition(const BandPictureOptions& options);

// The capture as the view shows it in its band: stored into fresh slots as a received capture is,
// rendered, and cut to the band's rows (the band and the 10 rows below band 0). A null image when
// the capture does not go into a slot.
QImage RenderBandPicture(const TStoredCapture& capture, const BandPictureOptions& options);

inline constexpr int kBandPictureHeight = kBandHeight + kBandBottomMargin;

}  // namespace tq
