/*
 * Turns the update-animation setting into a kind, a list of step values and a pause, and gives for
 * each step the copies and fills that bring the freshly rendered bitmap onto the screen.
 * AnimatedBands picks the bands that take part, and AnimationStepOps is then called once per value
 * from AnimationSteps. The receiving band gets the kind's own effect, and in Wipe and Zoom the
 * other bands rise from their bottoms.
 */
#include "capture/waveform_animation.h"

#include <algorithm>

#include "capture/capture_slots.h"
#include "capture/waveform_geometry.h"

namespace tq {

namespace {

constexpr int kZoomSteps = 35;
// BandBottom - BandTop is kBandHeight (158), and both end rows count, so 159 rows.
constexpr int kBandRows = kBandHeight + 1;  // rows top .. bottom

// Rows top .. top + d of the bitmap onto rows bottom - d .. bottom: the band rises from its bottom.
AnimationOp RiseFromBottom(int band, int d, int width, int height) {
    int top = BandTop(height, band);
    int bottom = BandBottom(height, band);
    // Source and target are the same size, so nothing stretches; d = 0 copies one row, d = 158 the
    // whole band in place.
    return {AnimationOp::Kind::Copy, {0, top, width, d + 1}, {0, bottom - d, width, d + 1}, 0};
}

}  // namespace

std::optional<AnimationKind> ResolveAnimation(int choice, int randomPick) {
    switch (choice) {
        case 1:
            // Random maps picks 0, 1, 2 to Wipe, Zoom, Slide, and other picks are clamped (7 gives
            // Slide); the recursive call lands on 2..4, so it never recurses again.
            return ResolveAnimation(2 + std::clamp(randomPick, 0, 2), 0);
        case 2:
            return AnimationKind::Wipe;
        case 3:
            return AnimationKind::Zoom;
        case 4:
            return AnimationKind::Slide;
        default:
            return std::nullopt;
    }
}

std::vector<int> AnimationSteps(AnimationKind kind, int width) {
    std::vector<int> steps;
    switch (kind) {
        case AnimationKind::Wipe:
            // Stride width / 80, at least 1: width 800 gives x = 0, 10, ..., 790, which is 80
            // steps; a width of 0 gives none.
            for (int x = 0; x < width; x += std::max(1, width / 80)) steps.push_back(x);
            break;
        case AnimationKind::Zoom:
            for (int k = 0; k < kZoomSteps; ++k) steps.push_back(k);
            break;
        case AnimationKind::Slide:
            // Offsets 154, 152, ..., 2: 77 steps.
            for (int n = kBandHeight - 4; n >= 2; n -= 2) steps.push_back(n);
            break;
    }
    return steps;
}

int AnimationPauseMs(AnimationKind kind) {
    return kind == AnimationKind::Wipe ? 3 : 5;
}

std::vector<int> AnimatedBands(const CaptureSlots& slots, int height) {
    std::vector<int> bands;
    // BandBottom falls 158 rows per band, so once one band's bottom is off the bitmap every higher
    // band's is too.
    for (int b = 0; b < kBandCount && BandBottom(height, b) >= 0; ++b) {
        if (slots[b].Mode != 0) bands.push_back(b);
    }
    return bands;
}

std::vector<AnimationOp> AnimationStepOps(AnimationKind kind, int step, int receivingBand,
                                          const std::vector<int>& bands, int width, int height) {
    std::vector<AnimationOp> ops;
    for (int band : bands) {
        const int top = BandTop(height, band);
        const bool receiving = band == receivingBand;
        switch (kind) {
            case AnimationKind::Wipe:
                if (receiving) {
                    // Columns 0 .. step are copied unstretched, then a bar width / 20 wide covers
                    // the band from column step.
                    ops.push_back({AnimationOp::Kind::Copy,
                                   {0, top, step + 1, kBandRows},
                                   {0, top, step + 1, kBandRows},
                                   0});
                    ops.push_back(
                        {AnimationOp::Kind::Fill, {}, {step, top, width / 20, kBandRows}, kWipeBarColour});
                } else {
                    // The rise keeps pace with the wipe: x = 790 of width 800 gives d = 790 * 158
                    // / 800 = 156.
                    ops.push_back(RiseFromBottom(band, step * kBandHeight / width, width, height));
                }
                break;
            case AnimationKind::Zoom:
                if (receiving) {
                    // Width 800 at k = 34 gives halves 388 and 76, a 776 x 152 shrunk copy about
                    // the band's centre.
                    int halfWidth = (step * width / 2) / kZoomSteps;
                    int halfHeight = (step * kBandHeight / 2) / kZoomSteps;
                    int centreX = width / 2;
                    int centreY = (top + BandBottom(height, band)) / 2;
                    // At k = 0 both halves are 0 and the receiving band draws nothing.
                    if (halfWidth > 0 && halfHeight > 0) {
                        ops.push_back(
                            {AnimationOp::Kind::Copy,
                             {0, top, width, kBandRows},
                             {centreX - halfWidth, centreY - halfHeight, 2 * halfWidth, 2 * halfHeight},
                             0});
                    }
                } else {
                    // k = 34 gives d = 34 * 158 / 35 = 153.
                    ops.push_back(RiseFromBottom(band, step * kBandHeight / kZoomSteps, width, height));
                }
                break;
            case AnimationKind::Slide:
                // Every band, the receiving one included, draws its top 159 - n rows n rows lower.
                ops.push_back({AnimationOp::Kind::Copy,
                               {0, top, width, kBandRows - step},
                               {0, top + step, width, kBandRows - step},
                               0});
                break;
        }
    }
    return ops;
}

}  // namespace tq
