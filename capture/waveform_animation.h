#pragma once
// The update animations that show a band receiving a capture: which one runs, its steps, and what
// each step copies from the freshly rendered bitmap onto the screen.
#include <cstdint>
#include <optional>
#include <vector>

#include "misc/colour.h"

namespace tq {

class CaptureSlots;

enum class AnimationKind {
    Wipe,   // "动画1": the band is uncovered from the left behind a lime bar
    Zoom,   // "动画2": the band grows from its centre
    Slide,  // "动画3": the bands slide down into place
};

// The animation of a "波形更新动画:" item; `randomPick` (0..2) decides for "随机". None for "无" and
// for an unknown item.
std::optional<AnimationKind> ResolveAnimation(int choice, int randomPick);

// The step values, in order: the wipe's column x, the zoom's k, the slide's offset n.
std::vector<int> AnimationSteps(AnimationKind kind, int width);
// Pause after each step, in milliseconds.
int AnimationPauseMs(AnimationKind kind);

// Bands taking part: from band 0 upwards while the band's bottom is on the bitmap, those whose slot
// is in roll mode.
std::vector<int> AnimatedBands(const CaptureSlots& slots, int height);

struct PixelRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
};
// One drawing of a step: a copy from the rendered bitmap (stretched when the sizes differ) or a fill.
struct AnimationOp {
    enum class Kind { Copy, Fill } Op = Kind::Copy;
    PixelRect Source;    // Copy: rectangle of the rendered bitmap
    PixelRect Target;    // rectangle on the screen
    TColour Colour = 0;  // Fill
};
inline constexpr TColour kWipeBarColour = 0x00FF00;  // lime

// What one step draws, for the band that received the capture and the bands taking part.
std::vector<AnimationOp> AnimationStepOps(AnimationKind kind, int step, int receivingBand,
                                          const std::vector<int>& bands, int width, int height);

}  // namespace tq
