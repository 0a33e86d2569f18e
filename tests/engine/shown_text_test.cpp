// Names read from files reach messages escaped and bounded: a name cannot move the cursor, ring
// the bell or fill the screen.
#include <gtest/gtest.h>

#include <string>

#include "interchange/recording_file.h"
#include "misc/shown_text.h"
#include "tests/engine/temp_folder.h"
#include "tests/support/recording_writer.h"

namespace tq {
namespace {

TEST(ShownText, EscapesControlCharactersAndBoundsTheText) {
    struct Case {
        std::string Text;
        size_t Max;
        std::string Shown;
    };
    const Case cases[] = {
        {"CC1", 80, "CC1"},
        {"\x1b[2J\a", 80, "\\x1B[2J\\x07"},
        {"tab\there\r\n", 80, "tab\\x09here\\x0D\\x0A"},
        {"del\x7f", 80, "del\\x7F"},
        {"c1 \xc2\x9b"
         "2J",
         80, "c1 \\x9B2J"},                                            // the one-character CSI of UTF-8
        {"\xe5\x8f\x97\xe7\x94\xb5", 80, "\xe5\x8f\x97\xe7\x94\xb5"},  // Chinese stays as it is
        {"abcdef", 3, "abc..."},
        {"\xe5\x8f\x97\xe7\x94\xb5", 2, "\xe5\x8f\x97..."},  // never cut inside a character
        {std::string(100'000, 'n'), 80, std::string(80, 'n') + "..."},
    };
    for (const Case& c : cases) EXPECT_EQ(ShownText(c.Text, c.Max), c.Shown) << c.Text.substr(0, 20);
}

TEST(ShownText, ARecordingsChannelNamesReachItsMessagesEscapedAndBounded) {
    testing::TempFolder folder;
    const std::string hostile = "\x1b[2J\a" + std::string(100'000, 'x');
    testing::SampledRecording sampled{12'000'000, 10000, {{hostile, 0, {}}, {"D1\x1b]0;title\a", 1, {}}}};
    ASSERT_TRUE(testing::WriteSigrokSession(folder / "names.sr", sampled));
    const RecordingOpenResult opened = OpenRecording(folder / "names.sr");
    ASSERT_FALSE(opened.Ok);
    EXPECT_LT(opened.Message.size(), 600u) << opened.Message.substr(0, 200);
    EXPECT_EQ(opened.Message.find('\x1b'), std::string::npos);
    EXPECT_EQ(opened.Message.find('\a'), std::string::npos);
    EXPECT_NE(opened.Message.find("\\x1B[2J\\x07xxx"), std::string::npos) << opened.Message;
}

}  // namespace
}  // namespace tq
