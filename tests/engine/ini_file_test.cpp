// The profile file: how keys are found, how a write changes the text, and the numbers it holds.
#include <gtest/gtest.h>

#include "misc/ini_file.h"

namespace tq {
namespace {

TEST(IniFile, ReadsAsTheDesktopProfileFunctionsDo) {
    const IniFile file = IniFile::Parse(
        "\xEF\xBB\xBF; a comment\r\n"
        "top=before any section\n"
        "[System]\r\n"
        "  SkinIndex = 7  \r\n"
        "Quoted=\"  kept blanks \"\r"
        "Single='x'\n"
        "OneQuote=\"x\n"
        "Empty=\n"
        "NoEquals\n"
        "a=b=c\n"
        "SkinIndex=8\n"
        "[ color ]\n"
        "BGColor=-2147483643\n"
        "[SYSTEM]\n"
        "Later=1\n"
        "[Unclosed\n"
        "k=v");
    struct Case {
        const char* Section;
        const char* Key;
        std::optional<std::string> Value;
    };
    const Case cases[] = {
        {"System", "SkinIndex", "7"},  // the first of two keys
        {"system", "skinindex", "7"},  // names without regard to case
        {"System", "Quoted", "  kept blanks "},
        {"System", "Single", "x"},
        {"System", "OneQuote", "\"x"},
        {"System", "Empty", ""},
        {"System", "NoEquals", ""},
        {"System", "a", "b=c"},
        {"Color", "BGColor", "-2147483643"},  // blanks inside the brackets do not count
        {"System", "Later", std::nullopt},    // only the first section of a name is read
        {"System", "top", std::nullopt},
        {"System", "; a comment", std::nullopt},
        {"Unclosed", "k", "v"},
        {"Missing", "k", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file.Read(c.Section, c.Key), c.Value) << c.Section << "/" << c.Key;
    }
}

TEST(IniFile, WritesChangeOnlyTheirOwnLine) {
    IniFile file = IniFile::Parse(
        "; kept\n"
        "[system]\n"
        "SKININDEX=1\n"
        "Other=x\n"
        "\n"
        "[Color]\n"
        "BGColor=0\n");
    file.Write("System", "SkinIndex", "21");  // replaced, spelling of the key kept
    file.Write("System", "CheckBox5", "1");   // added after the section's last line
    file.Write("Mode", "ch1", "0");           // a new section at the end
    file.Write("Mode", "ch2", "1");
    file.Write("System", "StopTime", "5\r\n[x]");  // a value stays on its line
    EXPECT_EQ(file.Text(),
              "; kept\r\n"
              "[system]\r\n"
              "SKININDEX=21\r\n"
              "Other=x\r\n"
              "CheckBox5=1\r\n"
              "StopTime=5  [x]\r\n"
              "\r\n"
              "[Color]\r\n"
              "BGColor=0\r\n"
              "\r\n"
              "[Mode]\r\n"
              "ch1=0\r\n"
              "ch2=1\r\n");
    EXPECT_EQ(IniFile::Parse(file.Text()).Read("system", "stoptime"), "5  [x]");

    // Values that reading would trim or unquote are written in quotes, so they come back whole.
    IniFile quoted;
    quoted.Write("S", "a", " 5 ");
    quoted.Write("S", "b", "\"q\"");
    EXPECT_EQ(quoted.Text(), "[S]\r\na=\" 5 \"\r\nb=\"\"q\"\"\r\n");
    EXPECT_EQ(IniFile::Parse(quoted.Text()).Read("S", "a"), " 5 ");
    EXPECT_EQ(IniFile::Parse(quoted.Text()).Read("S", "b"), "\"q\"");

    IniFile empty;
    empty.Write("System", "SkinIndex", "21");
    EXPECT_EQ(empty.Text(), "[System]\r\nSkinIndex=21\r\n");
}

TEST(IniFile, Integers) {
    const std::pair<const char*, std::optional<int32_t>> cases[] = {
        {"0", 0},
        {" 42 ", 42},
        {"+7", 7},
        {"-1", -1},
        {"-2147483648", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"0x80000005", static_cast<int32_t>(0x80000005u)},
        {"0xFFFFFF", 0xFFFFFF},
        {"2147483648", std::nullopt},
        {"0x100000000", std::nullopt},
        {"12abc", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"+-5", std::nullopt},
        {"0x", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseProfileInteger(text), value) << '"' << text << '"';
}

}  // namespace
}  // namespace tq
