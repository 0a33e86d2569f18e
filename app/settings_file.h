#pragma once
// The user's display preferences and switches as the program keeps them in "TQ740.ini" in the
// data folder: what each key holds, its default, which values the program can take, the order in
// which keys are read and written, the two built-in colour schemes, and how a colour box's value
// becomes a colour to draw with.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "capture/capture_slots.h"
#include "capture/waveform_settings.h"
#include "misc/ini_file.h"
#include "misc/look_names.h"
#include "pd/decode_lists.h"

namespace tq {

inline constexpr const char* kSettingsFileName = "TQ740.ini";

// Items of the three lists on the settings page.
inline constexpr int kWaveStyleItems = 2;     // "普通", "示波器效果"
inline constexpr int kWaveAnimateItems = 5;   // "无", "随机", "动画1" .. "动画3"
inline constexpr int kModeAnimateItems = 11;  // "无", "随机", "动画1" .. "动画9"

// The twelve colour boxes, in the order the file lists them.
enum ColourBoxIndex : int {
    kBGColor,
    kWaveColor,
    kFontColor,
    kRulerColor,
    kABColor,
    kKeywordColor,
    kHintColor,
    kLeftColor,
    kRightColor,
    kUIColor,
    kAnalysisBarColor,
    kDataColor,
    kColourBoxCount
};

struct ColourBoxName {
    const char* Key;      // key in section "Color"
    const char* Control;  // objectName of the colour box
};
inline constexpr std::array<ColourBoxName, kColourBoxCount> kColourBoxNames = {{
    {"BGColor", "ceBGColor"},
    {"WaveColor", "ceWaveColor"},
    {"FontColor", "ceFontColor"},
    {"RulerColor", "ceRulerColor"},
    {"ABColor", "ceABColor"},
    {"KeywordColor", "ceKeywordColor"},
    {"HintColor", "ceHintColor"},
    {"LeftColor", "ceLeftColor"},
    {"RightColor", "ceRightColor"},
    {"UIColor", "ceUIColor"},
    {"cmbAnalysisBarColor", "ceAnalysisBarColor"},
    {"cmbDataColor", "ceDataColor"},
}};

// System colours are kept as 0x80000000 plus the index of the colour in the system's scheme and
// looked up again whenever they are drawn with. The indices follow the classic desktop colour
// scheme (0 scroll bar .. 30 menu bar).
enum SystemColourIndex : int {
    kSysScrollBar = 0,
    kSysDesktop = 1,
    kSysActiveCaption = 2,
    kSysInactiveCaption = 3,
    kSysMenu = 4,
    kSysWindow = 5,
    kSysWindowFrame = 6,
    kSysMenuText = 7,
    kSysWindowText = 8,
    kSysCaptionText = 9,
    kSysActiveBorder = 10,
    kSysInactiveBorder = 11,
    kSysAppWorkspace = 12,
    kSysHighlight = 13,
    kSysHighlightText = 14,
    kSysButtonFace = 15,
    kSysButtonShadow = 16,
    kSysGrayText = 17,
    kSysButtonText = 18,
    kSysInactiveCaptionText = 19,
    kSysButtonHighlight = 20,
    kSys3dDarkShadow = 21,
    kSys3dLight = 22,
    kSysInfoText = 23,
    kSysInfoBackground = 24,
    kSysHotLight = 26,
    kSysGradientActiveCaption = 27,
    kSysGradientInactiveCaption = 28,
    kSysMenuHighlight = 29,
    kSysMenuBar = 30,
    kSystemColourCount = 31
};
using SystemColours = std::array<TColour, kSystemColourCount>;  // 0x00BBGGRR by index

constexpr TColour SystemColour(int index) {
    return static_cast<TColour>(0x80000000u | static_cast<uint32_t>(index));
}
constexpr bool IsSystemColour(TColour value) {
    return (static_cast<uint32_t>(value) & 0xFF000000u) == 0x80000000u;
}
// A system colour becomes the current value of its index (black for an index the scheme lacks);
// any other value is used unchanged.
TColour ResolveColour(TColour value, const SystemColours& system);

struct TSettings {
    int SkinIndex = kDefaultLook;
    bool CheckBox5 = true;  // "声 音 提 示"
    // A fresh installation draws the waveform in the first built-in scheme; the hint and the
    // window's text follow the system's colours (and so every look).
    std::array<TColour, kColourBoxCount> Colours = {
        0x000000,
        0x00FFFF,
        0xFFFF00,
        0x808000,
        0x0000FF,
        0x008000,
        SystemColour(kSysInfoBackground),
        0x0000FF,
        0x00FF00,
        SystemColour(kSysWindowText),
        0x333333,
        0x0000FF,
    };
    int WaveStyle = kWaveStyleScope;  // item index; -1: none selected
    int WaveAnimate = 0;
    int ModeAnimate = 0;
    bool AllwayOnTop = false;
    bool Fliter = true;            // "过滤波形头部无用信号"
    bool ValidWave = true;         // "只接收有效的波形"
    bool ViewRuler = true;         // "显示标尺"
    std::string StopTime = "500";  // the text of edEndTime, as typed
    std::array<int32_t, kSlotCount> SlotModes = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    bool AutoConnect = true;  // "自动联机"

    bool operator==(const TSettings&) const = default;
};

struct SettingsRead {
    TSettings Values;
    // False: a value could not be taken. The keys before it were read; the end time is then "500"
    // and every slot mode 1, and the later keys keep their defaults.
    bool Complete = true;
    std::string FailedKey;  // the key that stopped the reading
    // The file could not be read at all (a folder, no permission, far too large, a line far too
    // long): the reading failed before the first key, and this says why.
    std::string Problem;
};

// Reads every key in the file's order. A missing or empty key takes its default; a number that is
// not one, a list index out of range, a look index outside 0..22 or a slot mode other than 0 and 1
// stops the reading.
SettingsRead ReadSettings(const IniFile& file);
// Sets every key, in order, keeping the file's other lines.
void WriteSettings(IniFile& file, const TSettings& settings);

std::filesystem::path SettingsFilePath(const std::filesystem::path& dataFolder);
// A missing file reads as empty: every key takes its default. A file that cannot be read is a
// failed reading (Complete false, with Problem).
SettingsRead LoadSettingsFile(const std::filesystem::path& dataFolder);
// Writes the settings into the file (replaced only once completely written), keeping its other
// lines; a file that exists but cannot be read is not written over. False on failure, and
// *problem says why.
bool SaveSettingsFile(const std::filesystem::path& dataFolder, const TSettings& settings,
                      std::string* problem = nullptr);

// The built-in colour schemes of "恢复默设置1" (1) and "恢复默设置2" (2).
struct TColourScheme {
    int WaveStyle = kWaveStyleScope;
    int WaveAnimate = 0;
    int ModeAnimate = 0;
    std::array<TColour, kColourBoxCount> Colours = {};
};
const TColourScheme& BuiltInScheme(int which);
// The settings with a scheme's three list items and twelve colours.
TSettings WithScheme(TSettings settings, const TColourScheme& scheme);

// ApplyColours: every colour box's value resolved.
std::array<TColour, kColourBoxCount> ResolveColours(const std::array<TColour, kColourBoxCount>& values,
                                                    const SystemColours& system);
// What the waveform view draws with.
WaveDisplaySettings DisplaySettingsOf(const TSettings& settings,
                                      const std::array<TColour, kColourBoxCount>& resolved);

}  // namespace tq
