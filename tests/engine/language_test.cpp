// The language engine: text tables, build date, title scrambling, dialog filters, and the three
// tables shipped with the program.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>

#include "app/language.h"

namespace tq {
namespace {

// Reads a file of the source tree as raw bytes, line ends included; a file that cannot be opened
// gives an empty string, which the shipped-tables test refuses.
std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(TQ740_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(TextTable, LookupIsFirstLineAndIgnoresLetterCase) {
    // Of the two ToolButton3 lines, which differ only in letter case, the first wins; a line
    // without '=' and a missing key both read as empty, and only the first '=' splits, so
    // fmMain_Eq keeps "a=b".
    TextTable t = TextTable::FromUtf8(
        "fmMain_ToolButton3=Open\r\nFMMAIN_toolbutton3=Second\nnoequals\nfmMain_Empty=\n"
        "fmMain_Eq=a=b\n");
    EXPECT_EQ(t.Value("fmmain_TOOLBUTTON3"), "Open");
    EXPECT_EQ(t.Value("fmMain_Empty"), "");
    EXPECT_EQ(t.Value("fmMain_Missing"), "");
    EXPECT_EQ(t.Value("fmMain_Eq"), "a=b");
    EXPECT_EQ(t.Value("noequals"), "");
}

TEST(TextTable, CodePagesOfTheLanguages) {
    const std::string simplified = "fmMain_N1=更改开机画面";
    const std::string traditional = "fmMain_N1=更改開機畫面";
    // The ten ASCII bytes of "fmMain_N1=" stay one byte each and the six Chinese characters take
    // two each, giving 10 + 12 bytes in the code page of language 0 or 1.
    EXPECT_EQ(Utf8ToLanguage(simplified, 0).size(), 10u + 12u);  // two bytes a character
    EXPECT_EQ(Utf8ToLanguage(traditional, 1).size(), 10u + 12u);
    for (auto [text, language] : {std::pair{simplified, 0}, std::pair{traditional, 1}}) {
        std::string stored = Utf8ToLanguage(text, language);
        // Reading the code-page bytes back through a table must give the original UTF-8 value.
        TextTable t = TextTable::FromLanguageBytes(
            std::span(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()), language);
        EXPECT_EQ("fmMain_N1=" + t.Value("fmMain_N1"), text);
    }
}

TEST(BuildDate, CompilerDateToDottedText) {
    // The month name becomes its number, a one-digit day is padded with a zero, and an unknown
    // name such as "Xyz" yields month 13.
    const std::pair<const char*, const char*> cases[] = {
        {"Feb 28 2019", "2019.02.28"}, {"Mar  5 2019", "2019.03.05"}, {"Dec 14 2026", "2026.12.14"},
        {"Jan  1 2030", "2030.01.01"}, {"Xyz 10 2020", "2020.13.10"},
    };
    for (auto [date, text] : cases) EXPECT_EQ(BuildDateText(date), text) << date;
    // The date the program was built with must have the same dotted form with a real month.
    EXPECT_TRUE(std::regex_match(BuildDateText(ProgramBuildDate()),
                                 std::regex(R"(20\d\d\.(0[1-9]|1[0-2])\.[0-3]\d)")));
}

TEST(Title, ScrambledTitlesDescrambleAndEndInTheBuildDate) {
    const std::pair<size_t, const char*> expected[] = {
        {98, "TQ-740 USB Type-C/PD 协议分析仪 (2026.12.14)"},
        {95, "TQ-740 USB Type-C/PD 協議分析儀 (2026.12.14)"},
        {93, "TQ-740 USB Type-C/PD Protocol Analyzer (2026.12.14)"},
    };
    for (int language = 0; language < 3; ++language) {
        // The stored scrambled titles have a fixed byte count for each language, and language 3,
        // outside the three, has none.
        EXPECT_EQ(TitleText(language).size(), expected[language].first);
        EXPECT_EQ(WindowTitle(language, "Dec 14 2026"), expected[language].second);
        // Nothing of the title is readable in the stored bytes.
        std::string stored(TitleText(language).begin(), TitleText(language).end());
        EXPECT_EQ(stored.find("TQ-740"), std::string::npos);
    }
    EXPECT_TRUE(TitleText(3).empty());
}

TEST(Title, DescrambleStopsAtTheFirstZero) {
    // ScrambleText pads its output to the size given, 10 bytes for "abc", and descrambling ends at
    // the first zero byte.
    EXPECT_EQ(DescrambleText(ScrambleText("abc", 10)), "abc");
    EXPECT_EQ(ScrambleText("abc", 10).size(), 10u);
    // Without a zero every byte counts.
    std::vector<uint8_t> whole = ScrambleText("abcdef", 0);
    // Dropping the last byte of the size-0 output still leaves bytes that decode to all six
    // letters, read to the vector's end.
    whole.pop_back();
    EXPECT_EQ(DescrambleText(whole), "abcdef");
    EXPECT_EQ(DescrambleText({}), "");
}

TEST(DialogFilter, PairsBecomeNameFilters) {
    EXPECT_EQ(DialogNameFilters("波形文件(*.pdw)|*.pdw|文本文件(*.txt)|*.txt"),
              (std::vector<std::string>{"波形文件(*.pdw)", "文本文件(*.txt)"}));
    // When the name does not show its patterns, they are appended in brackets, with the semicolons
    // between them turned into spaces.
    EXPECT_EQ(DialogNameFilters("Pictures|*.bmp;*.jpg"),
              (std::vector<std::string>{"Pictures (*.bmp *.jpg)"}));
    EXPECT_EQ(DialogNameFilters("Wave files(*.pdw)"), (std::vector<std::string>{"Wave files(*.pdw)"}));
    EXPECT_TRUE(DialogNameFilters("").empty());
}

// The table's "波形文件(*.pdw)" replaces the program's .pdw entry; the .sr and .vcd entries stay after it.
TEST(DialogFilter, TheTablesFiltersComeFirstAndTheProgramsOthersStay) {
    const std::vector<std::string> program = {"Wave Files(*.pdw)", "sigrok session(*.sr)",
                                              "Value change dump(*.vcd)"};
    // The table's .pdw entry takes the place of the program's, which is dropped, while program
    // entries for patterns the table does not name follow it.
    EXPECT_EQ(
        MergedNameFilters({"波形文件(*.pdw)"}, program),
        (std::vector<std::string>{"波形文件(*.pdw)", "sigrok session(*.sr)", "Value change dump(*.vcd)"}));
    // Applied again with another table, the result is the same shape.
    EXPECT_EQ(
        MergedNameFilters({"Wave files(*.pdw)"}, MergedNameFilters({"波形文件(*.pdw)"}, program)),
        (std::vector<std::string>{"Wave files(*.pdw)", "sigrok session(*.sr)", "Value change dump(*.vcd)"}));
    // A table that names every pattern keeps only its own entries.
    EXPECT_EQ(MergedNameFilters({"All(*.pdw *.sr)", "Wave(*.pdw)", "Session(*.sr)"}, {"W(*.pdw)", "S(*.sr)"}),
              (std::vector<std::string>{"All(*.pdw *.sr)", "Wave(*.pdw)", "Session(*.sr)"}));
}

// The three tables name the same keys, each value converts into its language's code page, and
// the English one is plain ASCII.
TEST(ShippedTables, SameKeysAndEveryValueFitsItsCodePage) {
    const char* files[] = {"app/text_tables/simplified.txt", "app/text_tables/traditional.txt",
                           "app/text_tables/english.txt"};
    std::vector<std::vector<std::string>> keys(3);
    for (int language = 0; language < 3; ++language) {
        std::string text = ReadSource(files[language]);
        ASSERT_FALSE(text.empty()) << files[language];
        // The round trip through the code page returns the same text only if every character of
        // the table exists in that code page.
        EXPECT_EQ(LanguageToUtf8(Utf8ToLanguage(text, language), language), text) << files[language];
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            std::string line = text.substr(at, end - at);
            // A last line without a newline runs to the end of the text.
            at = end == std::string::npos ? text.size() : end + 1;
            ASSERT_NE(line.find('='), std::string::npos) << line;
            EXPECT_GT(line.size(), line.find('=') + 1) << "empty value: " << line;
            keys[language].push_back(line.substr(0, line.find('=')));
            if (language == 2) {
                EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; }))
                    << line;
            }
        }
    }
    // Comparing the key vectors checks their order as well as their names.
    EXPECT_EQ(keys[0], keys[1]);
    EXPECT_EQ(keys[0], keys[2]);
}

}  // namespace
}  // namespace tq
