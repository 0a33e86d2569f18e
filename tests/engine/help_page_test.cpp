// The help page of each language quotes the captions that language's windows show, taken from its
// text table and the status panel's texts, and covers the checker, the power chart, the charger test
// and the exports.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/help_page.h"

namespace tq {
namespace {

std::string SourceFile(const std::string& path) {
    std::ifstream in(std::string(TQ740_SOURCE_DIR) + "/" + path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string PageIn(int language) {
    static const char* const kTables[] = {"simplified", "traditional", "english"};
    static const char* const kPages[] = {"tq740-help.zh-Hans.html.in", "tq740-help.zh-Hant.html.in",
                                         "tq740-help.html.in"};
    const TextTable table =
        TextTable::FromUtf8(SourceFile(std::string("app/text_tables/") + kTables[language] + ".txt"));
    std::string problem;
    const std::optional<std::string> page =
        FillHelpPage(SourceFile(std::string("packaging/") + kPages[language]), table, language, &problem);
    EXPECT_TRUE(page.has_value()) << "no caption for " << problem;
    return page.value_or("");
}

TEST(HelpPage, EachLanguageQuotesItsOwnCaptions) {
    struct Case {
        int Language;
        std::vector<std::string> Quoted;     // captions of this language, as the windows show them
        std::vector<std::string> NotQuoted;  // the other languages' captions
        std::vector<std::string> Sections;   // the checker, the power chart, the charger test, the exports
    };
    const Case cases[] = {
        {0,
         {"<b>TQ-740已连接</b>", "<td>系统设置</td>", "<b>检查</b>", "<b>功率曲线</b>", "<b>充电器测试</b>",
          "<td>导出为pcapng, ", "<b>菜单</b>"},
         {"Device Setup", "TQ-740 Online", "充電器測試", "菜单M"},
         {"协议检查", "功率曲线图", "充电器测试", "保存与导出"}},
        {1,
         {"<b>TQ-740已連接</b>", "<b>充電器測試</b>"},
         {"系统设置", "Device Setup"},
         {"協議檢查", "功率曲線圖", "充電器測試", "保存與匯出"}},
        {2,
         {"<b>TQ-740 Online</b>", "<b>TQ-740 Offline</b>", "<td>Device Setup</td>", "<td>Calibration</td>",
          "<b>Checks</b>", "<b>Power</b>", "<b>Charger test</b> in <b>Menu</b>", "<td>Save As</td>",
          "<td>Export as pcapng, "},
         {"已连接", "系统设置", "仪器信息", "Charger test...", "{{"},
         {"The checker", "The power chart", "The charger test", "Saving and exporting"}},
    };
    for (const Case& c : cases) {
        const std::string page = PageIn(c.Language);
        for (const std::string& text : c.Quoted)
            EXPECT_NE(page.find(text), std::string::npos) << c.Language << ": " << text;
        for (const std::string& text : c.NotQuoted)
            EXPECT_EQ(page.find(text), std::string::npos) << c.Language << ": " << text;
        for (const std::string& section : c.Sections)
            EXPECT_NE(page.find(". " + section + "</h2>"), std::string::npos)
                << c.Language << ": " << section;
        // The prose is in the page's own language too: no English heading in a Chinese page.
        if (c.Language != 2) {
            EXPECT_EQ(page.find("The checker"), std::string::npos) << c.Language;
        }
    }
}

TEST(HelpPage, AKeyWithoutACaptionIsNamed) {
    std::string problem;
    EXPECT_FALSE(
        FillHelpPage("<b>{{fmMain_NoSuchKey}}</b>", TextTable::FromUtf8("fmMain_N2=Info\n"), 2, &problem));
    EXPECT_EQ(problem, "fmMain_NoSuchKey");
}

}  // namespace
}  // namespace tq
