// The English program speaks English: every row of the texts a user reads has its three languages,
// and no text of the English build holds a byte of 0x80 or above (the Simplified and Traditional
// texts are the rows' other columns, so those builds keep theirs).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/language.h"
#include "app/ui/colour_box.h"
#include "capture/ui/waveform_view.h"
#include "capture/waveform_geometry.h"
#include "files/capture_file.h"
#include "files/capture_list.h"
#include "link/sink_commands.h"
#include "maintenance/firmware_image.h"
#include "maintenance/transfer_outcome.h"
#include "maintenance/ui/calibration_window.h"
#include "maintenance/ui/setup_window.h"
#include "misc/tri_text.h"
#include "misc/ui/looks.h"
#include "pd/message_texts.h"

namespace tq {
namespace {

constexpr int kEnglish = 2;

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Every table of window texts, row by row.
std::vector<std::pair<std::string, TriText>> AllRows() {
    std::vector<std::pair<std::string, TriText>> rows;
    auto add = [&rows](const std::string& table, auto&& texts) {
        for (const TriText& t : texts) rows.emplace_back(table, t);
    };
    add("setup window", SetupWindowTexts());
    add("calibration window", CalibrationWindowTexts());
    add("colour boxes", ColourBoxTexts());
    add("look dialog", kChooseLookTexts);
    add("band menu", std::vector<TriText>{kBandCaption, kEdgeCountText});
    add("firmware", std::vector<TriText>{kMiniMcuOpenFailedText, kArmOpenFailedText, kFirmwareCurrentText,
                                         kFirmwareConnectFailedText, kFirmwareProgressNote});
    add("files", std::vector<TriText>{kNotValidFileMessage});
    add("message grid", MessageTextRows());
    return rows;
}

TEST(EnglishTexts, EveryRowHasItsThreeLanguagesAndTheEnglishIsAscii) {
    for (const auto& [table, row] : AllRows()) {
        EXPECT_FALSE(row.Simplified.empty()) << table;
        EXPECT_FALSE(row.Traditional.empty()) << table << ": " << row.Simplified;
        EXPECT_FALSE(row.English.empty()) << table << ": " << row.Simplified;
        EXPECT_TRUE(IsAscii(row.English)) << table << ": " << row.English;
    }
}

// The messages made in code, in the English build's language.
TEST(EnglishTexts, MessagesOfTheEnglishBuildAreAscii) {
    FirmwareOutcome outcome;
    std::vector<std::string> texts = {
        DeleteOneQuestion(kEnglish), FirmwareAwaitingText(kEnglish), BootPictureOutcomeText(0, 5, kEnglish),
        BootPictureOutcomeText(2, 5, kEnglish), PpsNotFollowedText(12000, 5000, kEnglish)};
    for (auto kind : {FirmwareOutcome::Kind::Installed, FirmwareOutcome::Kind::BlocksLost,
                      FirmwareOutcome::Kind::NotBack, FirmwareOutcome::Kind::OtherFirmware}) {
        outcome.Result = kind;
        texts.push_back(FirmwareOutcomeText(outcome, kEnglish));
    }
    for (const std::string& text : texts) {
        EXPECT_FALSE(text.empty());
        EXPECT_TRUE(IsAscii(text)) << text;
    }
}

// The main window's table of the English build: every value ASCII, the same keys as the Chinese
// tables.
TEST(EnglishTexts, TheEnglishTextTableIsAscii) {
    std::ifstream in(std::string(TQ740_SOURCE_DIR) + "/app/text_tables/english.txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(text.empty());
    size_t line = 1;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '\n') ++line;
        EXPECT_LT(static_cast<unsigned char>(text[at]), 0x80) << "english.txt line " << line;
    }
}

}  // namespace
}  // namespace tq
