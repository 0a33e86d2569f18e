#pragma once
// What the settings page decides about the waveform view's look: colours (resolved, 0x00BBGGRR),
// wave style, ruler switch and the update animation. The defaults are what a fresh installation
// shows: the first built-in colour scheme with the oscilloscope style and the ruler on.
#include "misc/colour.h"

namespace tq {

enum WaveStyle : int {
    kWaveStylePlain = 0,  // "普通": 1-pixel levels, edges in the wave colour
    kWaveStyleScope = 1,  // "示波器效果": 2-pixel levels, dimmed edges
};

// Items of "波形更新动画:": "无", "随机", "动画1", "动画2", "动画3".
enum WaveAnimationChoice : int {
    kAnimationNone = 0,
    kAnimationRandom = 1,
    kAnimationWipe = 2,   // "动画1"
    kAnimationZoom = 3,   // "动画2"
    kAnimationSlide = 4,  // "动画3"
};

struct WaveDisplaySettings {
    TColour Background = 0x000000;    // ceBGColor
    TColour Wave = 0x00FFFF;          // ceWaveColor
    TColour Text = 0xFFFF00;          // ceFontColor
    TColour Ruler = 0x808000;         // ceRulerColor
    TColour Markers = 0x0000FF;       // ceABColor
    TColour AnalysisBar = 0x333333;   // ceAnalysisBarColor: fill of the bit row
    int WaveStyle = kWaveStyleScope;  // cmbWaveStyle
    bool ShowRuler = true;            // cbViewRuler
    int Animation = kAnimationNone;   // cmbWaveAnimate
};

}  // namespace tq
