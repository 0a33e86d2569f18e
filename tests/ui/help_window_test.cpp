// The help window shows the page of the build's language: the captions it quotes are the ones this
// build's windows show (the English build quotes English captions, not the Chinese ones).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTextBrowser>

#include <fstream>
#include <iterator>

#include "app/language.h"
#include "link/connection_status.h"
#include "maintenance/ui/maintenance_menu.h"
#include "misc/text.h"
#include "tests/ui/main_window_fixture.h"

namespace tq {
namespace {

TextTable BuildTable() {
    static const char* const kTables[] = {"simplified", "traditional", "english"};
    std::ifstream in(std::string(TQ740_SOURCE_DIR) + "/app/text_tables/" + kTables[CurrentLanguage] + ".txt",
                     std::ios::binary);
    return TextTable::FromUtf8(std::string(std::istreambuf_iterator<char>(in), {}));
}

TEST(HelpWindow, QuotesTheCaptionsOfTheBuildsOwnLanguage) {
    testing::MainWindowFixture f;
    f.Window().Maintenance()->ShowHelp();
    QApplication::processEvents();
    auto* help = f.Window().findChild<QTextBrowser*>(QStringLiteral("fmHelp"));
    ASSERT_NE(help, nullptr);
    const QString text = help->toPlainText();
    const TextTable table = BuildTable();
    for (const std::string& caption :
         {ConnectionStatusText(ConnectionState::Connected), table.Value("fmMain_N13"),
          table.Value("fmMain_tsCheck"), table.Value("fmMain_tsPower")})
        EXPECT_TRUE(text.contains(QString::fromStdString(caption))) << caption;
    // Never another language's status text.
    for (int other = 0; other < 3; ++other) {
        const std::string status = ConnectionStatusText(ConnectionState::Connected, other);
        if (other != CurrentLanguage && status != ConnectionStatusText(ConnectionState::Connected)) {
            EXPECT_FALSE(text.contains(QString::fromStdString(status))) << status;
        }
    }
    help->close();
}

}  // namespace
}  // namespace tq
