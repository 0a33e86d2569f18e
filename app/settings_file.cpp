/*
 * Reads and writes the settings file through one walk over its keys, so reading and writing visit
 * the same keys in the same order. KeyReader turns each key's text into a value, checks its range
 * and stops the walk at the first value it cannot take. KeyWriter sets each key back into the
 * IniFile. The load and save functions wrap that walk around the file on disk, and the rest turns
 * colour-box values and built-in schemes into what the waveform view draws with.
 */
#include "app/settings_file.h"

#include <optional>

#include "files/atomic_file.h"
#include "files/profile_file.h"

namespace tq {

namespace {

constexpr const char* kSystem = "System";
constexpr const char* kColor = "Color";
constexpr const char* kMode = "Mode";

// Slots count from zero and keys from one: slot 0 is "ch1", slot 9 is "ch10".
std::string SlotModeKey(int slot) {
    return "ch" + std::to_string(slot + 1);
}

// Visits every key in the file's order. A visitor's call returns false to stop the visit.
template <typename Visitor>
bool VisitKeys(TSettings& s, Visitor& v) {
    // A field changes only when the reader accepts its text, so after a stop the fields not yet
    // visited keep the values they came in with.
    if (!v.Integer(kSystem, "SkinIndex", s.SkinIndex, 0, kLookCount - 1)) return false;
    if (!v.Boolean(kSystem, "CheckBox5", s.CheckBox5)) return false;
    for (int i = 0; i < kColourBoxCount; ++i) {
        if (!v.Colour(kColor, kColourBoxNames[i].Key, s.Colours[i])) return false;
    }
    // The list keys allow -1 for no item selected: with two wave styles the range is -1..1.
    if (!v.Integer(kSystem, "cmbWaveStyle", s.WaveStyle, -1, kWaveStyleItems - 1)) return false;
    if (!v.Integer(kSystem, "cmbWaveAnimate", s.WaveAnimate, -1, kWaveAnimateItems - 1)) return false;
    if (!v.Integer(kSystem, "cmbModeAnimate", s.ModeAnimate, -1, kModeAnimateItems - 1)) return false;
    if (!v.Boolean(kSystem, "AllwayOnTop", s.AllwayOnTop)) return false;
    if (!v.Boolean(kSystem, "Fliter", s.Fliter)) return false;
    if (!v.Boolean(kSystem, "ValidWave", s.ValidWave)) return false;
    if (!v.Boolean(kSystem, "cbViewRuler", s.ViewRuler)) return false;
    if (!v.Text(kSystem, "StopTime", s.StopTime)) return false;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!v.Integer(kMode, SlotModeKey(slot).c_str(), s.SlotModes[slot], 0, 1)) return false;
    }
    return v.Boolean(kSystem, "cbAutoConnect", s.AutoConnect);
}

class KeyReader {
public:
    explicit KeyReader(const IniFile& file) : file_(file) {}

    bool Integer(const char* section, const char* key, int32_t& value, int32_t lowest, int32_t highest) {
        std::optional<int32_t> read;
        if (!Number(section, key, read)) return false;
        // A missing or empty key leaves the field as it was and lets the walk go on.
        if (!read) return true;
        // An out-of-range value fails before the assignment, so the field keeps its previous
        // value.
        if (*read < lowest || *read > highest) return Fail(key);
        value = *read;
        return true;
    }
    bool Boolean(const char* section, const char* key, bool& value) {
        std::optional<int32_t> read;
        if (!Number(section, key, read)) return false;
        // Any nonzero number counts as true: "2" reads as true and is written back as "1".
        if (read) value = *read != 0;
        return true;
    }
    bool Colour(const char* section, const char* key, TColour& value) {
        std::optional<int32_t> read;
        if (!Number(section, key, read)) return false;
        if (read) value = *read;
        return true;
    }
    bool Text(const char* section, const char* key, std::string& value) {
        // Unlike the numeric keys, a value that is present but empty replaces the default.
        if (std::optional<std::string> text = file_.Read(section, key)) value = *text;
        return true;
    }

    // Fail sets this to the key whose value stopped the walk; it stays empty when nothing stopped
    // it.
    std::string FailedKey;

private:
    // A missing or empty value leaves `read` empty; text that is not a number fails.
    bool Number(const char* section, const char* key, std::optional<int32_t>& read) {
        std::optional<std::string> text = file_.Read(section, key);
        if (!text || text->empty()) return true;
        read = ParseProfileInteger(*text);
        return read ? true : Fail(key);
    }
    bool Fail(const char* key) {
        FailedKey = key;
        return false;
    }

    const IniFile& file_;
};

class KeyWriter {
public:
    explicit KeyWriter(IniFile& file) : file_(file) {}
    // The bounds matter only for reading; every value is written as it stands.
    bool Integer(const char* section, const char* key, int32_t value, int32_t, int32_t) {
        file_.Write(section, key, std::to_string(value));
        return true;
    }
    bool Boolean(const char* section, const char* key, bool value) {
        file_.Write(section, key, value ? "1" : "0");
        return true;
    }
    bool Colour(const char* section, const char* key, TColour value) {
        file_.Write(section, key, std::to_string(value));
        return true;
    }
    bool Text(const char* section, const char* key, const std::string& value) {
        file_.Write(section, key, value);
        return true;
    }

private:
    IniFile& file_;
};

// Each scheme holds the wave style, wave animation 2 and mode animation 10 (the last of the eleven
// items), then twelve colours in ColourBoxIndex order. Scheme 1 matches TSettings' default colours
// except in the hint and UI boxes, where the defaults keep system colours.
const TColourScheme kScheme1 = {kWaveStyleScope,
                                2,
                                10,
                                {0x000000, 0x00FFFF, 0xFFFF00, 0x808000, 0x0000FF, 0x008000, 0x00FFFF,
                                 0x0000FF, 0x00FF00, 0x000000, 0x333333, 0x0000FF}};
const TColourScheme kScheme2 = {kWaveStyleScope,
                                2,
                                10,
                                {0xCCFFCC, 0x0000FF, 0x993333, 0x808080, 0x000000, 0x000002, 0xFFFF00,
                                 0x99FFFF, 0xFFCC99, 0x000000, 0xFFFFCC, 0xFFCC99}};

}  // namespace

TColour ResolveColour(TColour value, const SystemColours& system) {
    if (!IsSystemColour(value)) return value;
    // The low byte is the index. 0x80000018 gives system[24], while 0x800000FF gives 255, which is
    // past the 31 entries, so the result is black.
    const int index = static_cast<int>(static_cast<uint32_t>(value) & 0xFFu);
    return index < kSystemColourCount ? system[index] : 0x000000;
}

SettingsRead ReadSettings(const IniFile& file) {
    SettingsRead read;
    KeyReader reader(file);
    // On a stop the earlier keys keep their values, but the stop time and every slot mode are
    // reset, even slot modes already read.
    if (!VisitKeys(read.Values, reader)) {
        read.Complete = false;
        read.FailedKey = reader.FailedKey;
        read.Values.StopTime = "500";
        read.Values.SlotModes.fill(1);
    }
    return read;
}

void WriteSettings(IniFile& file, const TSettings& settings) {
    // VisitKeys takes a non-const reference because the reader needs one, so the writer walks a
    // copy.
    TSettings copy = settings;
    KeyWriter writer(file);
    VisitKeys(copy, writer);
}

std::filesystem::path SettingsFilePath(const std::filesystem::path& dataFolder) {
    return dataFolder / kSettingsFileName;
}

SettingsRead LoadSettingsFile(const std::filesystem::path& dataFolder) {
    ProfileFileRead profile = ReadProfileFile(SettingsFilePath(dataFolder));
    if (profile.Readable) return ReadSettings(profile.File);
    // The failure path of a value the program cannot take, before the first key.
    SettingsRead read;
    // FailedKey stays empty here; Problem is what tells this case apart from a value that stopped
    // the reading.
    read.Complete = false;
    read.Problem = profile.Problem;
    read.Values.StopTime = "500";
    read.Values.SlotModes.fill(1);
    return read;
}

bool SaveSettingsFile(const std::filesystem::path& dataFolder, const TSettings& settings,
                      std::string* problem) {
    const std::filesystem::path path = SettingsFilePath(dataFolder);
    // The file is read again before saving, so lines and keys the walk does not know about are
    // kept.
    ProfileFileRead profile = ReadProfileFile(path);
    if (!profile.Readable) {
        // Its lines could not be kept: the file stays as it is.
        if (problem) *problem = profile.Problem + "; left as it is";
        return false;
    }
    WriteSettings(profile.File, settings);
    if (WriteFileAtomically(path, profile.File.Text())) return true;
    if (problem) *problem = "writing failed";
    return false;
}

const TColourScheme& BuiltInScheme(int which) {
    return which == 2 ? kScheme2 : kScheme1;
}

// The settings are taken by value and returned changed; the look, switches, stop time and slot
// modes pass through untouched.
TSettings WithScheme(TSettings settings, const TColourScheme& scheme) {
    settings.WaveStyle = scheme.WaveStyle;
    settings.WaveAnimate = scheme.WaveAnimate;
    settings.ModeAnimate = scheme.ModeAnimate;
    settings.Colours = scheme.Colours;
    return settings;
}

std::array<TColour, kColourBoxCount> ResolveColours(const std::array<TColour, kColourBoxCount>& values,
                                                    const SystemColours& system) {
    std::array<TColour, kColourBoxCount> resolved{};
    for (int i = 0; i < kColourBoxCount; ++i) resolved[i] = ResolveColour(values[i], system);
    return resolved;
}

// The colours are expected to have passed through ResolveColours already, so no system-colour
// value reaches the view. Six of the twelve boxes are used.
WaveDisplaySettings DisplaySettingsOf(const TSettings& settings,
                                      const std::array<TColour, kColourBoxCount>& resolved) {
    WaveDisplaySettings display;
    display.Background = resolved[kBGColor];
    display.Wave = resolved[kWaveColor];
    display.Text = resolved[kFontColor];
    display.Ruler = resolved[kRulerColor];
    display.Markers = resolved[kABColor];
    display.AnalysisBar = resolved[kAnalysisBarColor];
    display.WaveStyle = settings.WaveStyle;
    display.ShowRuler = settings.ViewRuler;
    display.Animation = settings.WaveAnimate;
    return display;
}

}  // namespace tq
