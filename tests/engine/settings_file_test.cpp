// The settings file: defaults, the keys in their order, values the program cannot take, the two
// built-in schemes and the colours drawn with.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/settings_file.h"
#include "tests/engine/temp_folder.h"

namespace tq {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// Every key of the file, in its order, with values that differ from the defaults.
const char* const kAllKeys =
    "[System]\r\n"
    "SkinIndex=3\r\n"
    "CheckBox5=0\r\n"
    "cmbWaveStyle=0\r\n"
    "cmbWaveAnimate=4\r\n"
    "cmbModeAnimate=10\r\n"
    "AllwayOnTop=1\r\n"
    "Fliter=0\r\n"
    "ValidWave=0\r\n"
    "cbViewRuler=0\r\n"
    "StopTime=1200\r\n"
    "cbAutoConnect=0\r\n"
    "\r\n"
    "[Color]\r\n"
    "BGColor=1\r\n"
    "WaveColor=2\r\n"
    "FontColor=3\r\n"
    "RulerColor=4\r\n"
    "ABColor=5\r\n"
    "KeywordColor=6\r\n"
    "HintColor=-2147483624\r\n"
    "LeftColor=8\r\n"
    "RightColor=9\r\n"
    "UIColor=10\r\n"
    "cmbAnalysisBarColor=11\r\n"
    "cmbDataColor=16777215\r\n"
    "\r\n"
    "[Mode]\r\n"
    "ch1=0\r\n"
    "ch2=1\r\n"
    "ch3=0\r\n"
    "ch4=1\r\n"
    "ch5=0\r\n"
    "ch6=1\r\n"
    "ch7=0\r\n"
    "ch8=1\r\n"
    "ch9=0\r\n"
    "ch10=0\r\n";

// Returns the values kAllKeys encodes, one for each key, so writing them must give kAllKeys
// exactly and reading kAllKeys must give them back.
TSettings AllKeysValues() {
    TSettings s;
    s.SkinIndex = 3;
    s.CheckBox5 = false;
    // HintColor, the seventh colour, is a system colour, which the file holds as a signed 32-bit
    // number; the last colour, 0xFFFFFF, is written as 16777215.
    s.Colours = {1, 2, 3, 4, 5, 6, SystemColour(kSysInfoBackground), 8, 9, 10, 11, 0xFFFFFF};
    s.WaveStyle = 0;
    s.WaveAnimate = 4;
    s.ModeAnimate = 10;
    s.AllwayOnTop = true;
    s.Fliter = false;
    s.ValidWave = false;
    s.ViewRuler = false;
    s.StopTime = "1200";
    s.SlotModes = {0, 1, 0, 1, 0, 1, 0, 1, 0, 0};
    s.AutoConnect = false;
    return s;
}

// With no file present, loading still counts as complete.
TEST(SettingsFile, FirstStartWithoutAFileGivesTheDefaults) {
    TempFolder data;
    SettingsRead read = LoadSettingsFile(data.Path());
    EXPECT_TRUE(read.Complete);
    const TSettings& s = read.Values;
    EXPECT_EQ(s.SkinIndex, 21);
    EXPECT_EQ(s.WaveStyle, kWaveStyleScope);
    EXPECT_EQ(s.WaveAnimate, 0);
    EXPECT_EQ(s.ModeAnimate, 0);
    EXPECT_FALSE(s.AllwayOnTop);
    EXPECT_TRUE(s.Fliter && s.ValidWave && s.ViewRuler && s.CheckBox5 && s.AutoConnect);
    EXPECT_EQ(s.StopTime, "500");
    for (int32_t mode : s.SlotModes) EXPECT_EQ(mode, 1);
    // A default-constructed TSettings equals the defaults, so the checks above pin down what
    // TSettings{} holds.
    EXPECT_EQ(s, TSettings{});
}

TEST(SettingsFile, EveryKeyIsWrittenInOrderAndReadBack) {
    IniFile file;
    WriteSettings(file, AllKeysValues());
    // Sections come in System, Color, Mode order, each but the last followed by a blank line, and
    // every line ends in CRLF.
    EXPECT_EQ(file.Text(), kAllKeys);
    SettingsRead read = ReadSettings(IniFile::Parse(kAllKeys));
    EXPECT_TRUE(read.Complete);
    EXPECT_EQ(read.Values, AllKeysValues());

    // Through the file, keeping what the program does not know; the old file is replaced whole.
    TempFolder data;
    // An unknown section comes first, and the known section and key are spelled in other cases, to
    // show that matching ignores case.
    WriteBytes(data / kSettingsFileName, "[Mine]\nNote=kept\n[system]\nSKININDEX=0\n");
    ASSERT_TRUE(SaveSettingsFile(data.Path(), AllKeysValues()));
    std::string text = ReadBytes(data / kSettingsFileName);
    // The unknown section is kept, the existing key keeps its spelling with the new value, the
    // missing keys follow it, and bare LF ends become CRLF.
    EXPECT_TRUE(text.starts_with("[Mine]\r\nNote=kept\r\n[system]\r\nSKININDEX=3\r\nCheckBox5=0\r\n"))
        << text;
    EXPECT_EQ(LoadSettingsFile(data.Path()).Values, AllKeysValues());
    // Only the settings file remains, so saving leaves no temporary or backup file beside it.
    EXPECT_EQ(data.FileNames(), std::vector<std::string>{kSettingsFileName});
}

// A settings file that is a folder, cannot be opened, is far too large or has a line far too long
// is the failure path (end time 500, every band rolling) with the reason, and is not written over.
TEST(SettingsFile, AFileThatCannotBeReadIsTheFailurePathWithAReason) {
    struct Case {
        const char* What;
        std::function<void(const std::filesystem::path&)> Make;
        const char* Reason;
    };
    const Case cases[] = {
        {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); },
         "a folder, not a file"},
        {"far too large",
         [](const std::filesystem::path& p) {
             // 2 << 20 adds 2 MiB of filler, past the 1 MB limit the reason names.
             WriteBytes(p, "[System]\r\nStopTime=9\r\n" + std::string(2 << 20, ';'));
         },
         "larger than 1 MB"},
        {"a line far too long",
         [](const std::filesystem::path& p) {
             WriteBytes(p, "[System]\r\nStopTime=9" + std::string(100 << 10, '9') + "\r\n");
         },
         "line 2 is longer than 64 KB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        TempFolder data;
        const std::filesystem::path path = data / kSettingsFileName;
        c.Make(path);
        // A folder has no bytes to keep, so before stays empty and the else branch checks that the
        // folder is still there.
        const auto before = std::filesystem::is_regular_file(path) ? ReadBytes(path) : std::string();
        SettingsRead read = LoadSettingsFile(data.Path());
        EXPECT_FALSE(read.Complete);
        EXPECT_NE(read.Problem.find(c.Reason), std::string::npos) << read.Problem;
        // The failure values match the defaults for these fields: StopTime 500 and every slot mode
        // 1.
        EXPECT_EQ(read.Values.StopTime, "500");
        for (int32_t mode : read.Values.SlotModes) EXPECT_EQ(mode, 1);
        std::string problem;
        // Saving must refuse with the same reason rather than replace what it could not read.
        EXPECT_FALSE(SaveSettingsFile(data.Path(), AllKeysValues(), &problem));
        EXPECT_NE(problem.find(c.Reason), std::string::npos) << problem;
        if (!before.empty()) {
            EXPECT_EQ(ReadBytes(path), before);
        } else {
            EXPECT_TRUE(std::filesystem::is_directory(path));
        }
        EXPECT_EQ(data.FileNames(), std::vector<std::string>{kSettingsFileName});
    }
}

// Two byte-order marks at the start (some editors add one to a file that has one): the user's
// values are read, and a save adds no second [System] section.
TEST(SettingsFile, AFileStartingWithTwoByteOrderMarksReadsAndWritesBackTheSame) {
    // Two UTF-8 byte-order marks come before the section header.
    const std::string text = "\xEF\xBB\xBF\xEF\xBB\xBF[System]\r\nSkinIndex=4\r\n";
    IniFile file = IniFile::Parse(text);
    SettingsRead read = ReadSettings(file);
    EXPECT_TRUE(read.Complete);
    EXPECT_EQ(read.Values.SkinIndex, 4);
    WriteSettings(file, read.Values);
    const std::string written = file.Text();
    // find and rfind agree only when the header appears once, so the header after the marks was
    // matched rather than a second one added.
    EXPECT_EQ(written.find("[System]"), written.rfind("[System]")) << written;
    EXPECT_EQ(ReadSettings(IniFile::Parse(written)).Values, read.Values);
}

TEST(SettingsFile, ValuesThatCannotBeTakenStopTheReading) {
    struct Case {
        const char* Section;
        const char* Key;
        const char* Value;
        bool CheckBox5Read;  // CheckBox5 comes second: read unless the look index failed
    };
    // Each case breaks one key of a complete file with a value that is out of range, not a number,
    // or past 32 bits. The accepted neighbours in kAllKeys (SkinIndex 3, cmbWaveAnimate 4,
    // cmbModeAnimate 10) bound the rejected values from below.
    const Case cases[] = {
        {"System", "SkinIndex", "23", false},      {"System", "SkinIndex", "-1", false},
        {"System", "SkinIndex", "Ubuntu", false},  {"Color", "WaveColor", "red", true},
        {"Color", "UIColor", "99999999999", true}, {"System", "cmbWaveStyle", "2", true},
        {"System", "cmbWaveAnimate", "5", true},   {"System", "cmbModeAnimate", "11", true},
        {"System", "Fliter", "yes", true},         {"Mode", "ch7", "2", true},
    };
    for (const Case& c : cases) {
        IniFile file = IniFile::Parse(kAllKeys);
        file.Write(c.Section, c.Key, c.Value);
        SettingsRead read = ReadSettings(file);
        EXPECT_FALSE(read.Complete) << c.Key;
        EXPECT_EQ(read.FailedKey, c.Key);
        // kAllKeys sets CheckBox5 to 0 and its default is true, so its value tells whether reading
        // reached it before stopping.
        EXPECT_EQ(read.Values.CheckBox5, !c.CheckBox5Read) << c.Key;
        // The end time and the slot modes take the failure values; later keys are not read.
        EXPECT_EQ(read.Values.StopTime, "500") << c.Key;
        for (int32_t mode : read.Values.SlotModes) EXPECT_EQ(mode, 1) << c.Key;
        // AutoConnect is the last key and is 0 in kAllKeys, so still being true means reading
        // stopped before it.
        EXPECT_TRUE(read.Values.AutoConnect) << c.Key;
    }
}

TEST(SettingsFile, TextIsKeptAndEmptyOrMissingValuesTakeDefaults) {
    // Section and key names in lower case still match, and the colour is given in hexadecimal.
    SettingsRead read =
        ReadSettings(IniFile::Parse("[system]\nstoptime=abc\ncmbwavestyle=\ncmbWaveAnimate=-1\nValidWave=7\n["
                                    "color]\nbgcolor=0x80000005\n"));
    EXPECT_TRUE(read.Complete);
    // StopTime is kept as text even when it is not a number.
    EXPECT_EQ(read.Values.StopTime, "abc");
    // An empty value takes the default, while an out-of-range one stops the reading.
    EXPECT_EQ(read.Values.WaveStyle, kWaveStyleScope);
    EXPECT_EQ(read.Values.WaveAnimate, -1);  // what a save writes while nothing is selected
    // A nonzero number such as 7 reads as true.
    EXPECT_TRUE(read.Values.ValidWave);
    EXPECT_EQ(read.Values.Colours[kBGColor], SystemColour(kSysWindow));
    IniFile file;
    WriteSettings(file, read.Values);
    EXPECT_EQ(file.Read("System", "StopTime"), "abc");
    // 0x80000005 is written back in decimal as its signed 32-bit value, -2147483648 + 5.
    EXPECT_EQ(file.Read("Color", "BGColor"), "-2147483643");
}

TEST(SettingsFile, SchemeTwoIsWhatTheFileHoldsAfterARestore) {
    TempFolder data;
    // Scheme 2 is applied to the defaults and saved, then the raw strings in the file are
    // compared.
    ASSERT_TRUE(SaveSettingsFile(data.Path(), WithScheme(TSettings{}, BuiltInScheme(2))));
    IniFile file = IniFile::Parse(ReadBytes(data / kSettingsFileName));
    const std::pair<const char*, const char*> expected[] = {
        {"BGColor", "13434828"},
        {"WaveColor", "255"},
        {"FontColor", "10040115"},
        {"RulerColor", "8421504"},
        {"ABColor", "0"},
        {"KeywordColor", "2"},
        {"HintColor", "16776960"},
        {"LeftColor", "10092543"},
        {"RightColor", "16764057"},
        {"UIColor", "0"},
        {"cmbAnalysisBarColor", "16777164"},
        {"cmbDataColor", "16764057"},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(file.Read("Color", key), value) << key;
    EXPECT_EQ(file.Read("System", "cmbWaveStyle"), "1");
    EXPECT_EQ(file.Read("System", "cmbWaveAnimate"), "2");
    EXPECT_EQ(file.Read("System", "cmbModeAnimate"), "10");
    // The first scheme's wave style is the oscilloscope effect.
    EXPECT_EQ(BuiltInScheme(1).WaveStyle, kWaveStyleScope);
    EXPECT_EQ(BuiltInScheme(1).Colours[kWaveColor], 0x00FFFF);
}

TEST(SettingsFile, SystemColoursFollowTheCurrentScheme) {
    SystemColours system{};
    // System colour i is the byte i repeated three times, so each resolved value shows which index
    // was looked up; 0x080808 means index 8.
    for (int i = 0; i < kSystemColourCount; ++i) system[i] = 0x010101 * i;
    const std::pair<TColour, TColour> cases[] = {
        {0x123456, 0x123456},
        {SystemColour(kSysWindowText), 0x080808},
        {SystemColour(kSysMenuBar), 0x1E1E1E},
        {static_cast<TColour>(0x80000040u), 0x000000},  // an index the scheme lacks
        {static_cast<TColour>(0x80FFFF05u), 0x050505},  // only the low byte is the index
        {0x1FFFFFFF, 0x1FFFFFFF},
    };
    // A value without the system marker, even with bits set above the low 24, passes through
    // unchanged, as 0x123456 and 0x1FFFFFFF show.
    for (const auto& [value, resolved] : cases) EXPECT_EQ(ResolveColour(value, system), resolved) << value;

    TSettings s;
    s.Colours[kBGColor] = SystemColour(kSysWindow);
    s.ViewRuler = false;
    // Colours are resolved against the table before becoming display settings. BGColor, set to the
    // window system colour, resolves to index 5, since that colour was read above from 0x80000005.
    WaveDisplaySettings display = DisplaySettingsOf(s, ResolveColours(s.Colours, system));
    EXPECT_EQ(display.Background, 0x050505);
    // The default wave colour is not a system colour, so it passes through unchanged.
    EXPECT_EQ(display.Wave, 0x00FFFF);
    EXPECT_FALSE(display.ShowRuler);
    EXPECT_EQ(display.WaveStyle, kWaveStyleScope);
}

}  // namespace
}  // namespace tq
