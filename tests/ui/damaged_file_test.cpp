// A damaged capture file opened in the window: what could be read is shown, and a message names the
// file and what is wrong with it.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>

#include "files/capture_file.h"
#include "tests/ui/main_window_fixture.h"
#include "tests/ui/modal_answer.h"

namespace tq {
namespace {

using testing::MainWindowFixture;
using testing::ModalAnswerer;

// The whole capture the truncated copy is cut from; the same file also gives the full packet count
// to compare against.
const std::filesystem::path kCapture =
    std::filesystem::path(TQ740_SOURCE_DIR) / "captures" / "negotiation-20v.pdw";

std::string FileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the window opens it.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(DamagedFile, ATruncatedCaptureShowsWhatWasReadAndSaysHowMuch) {
    MainWindowFixture f;
    QTemporaryDir folder;
    const std::string whole = FileBytes(kCapture);
    const std::filesystem::path cut = std::filesystem::path(folder.path().toStdString()) / "cut.pdw";
    // Keeps the first two fifths of the bytes: a 1000-byte capture becomes a 400-byte file.
    WriteFile(cut, whole.substr(0, whole.size() * 2 / 5));

    // Made before the open, so the message box the open raises is recorded and answered rather
    // than left waiting.
    ModalAnswerer answers;
    f.Window().OpenCaptureFile(cut);
    ASSERT_EQ(answers.Texts.size(), 1);
    // Reading the cut file again gives the result the notice is built from, so the shown text must
    // match it exactly.
    const CaptureReadResult read = ReadCaptureFile(cut);
    EXPECT_EQ(answers.Texts[0].toStdString(), CaptureOpenNotice(cut, read));
    EXPECT_TRUE(answers.Texts[0].contains(QString::fromStdString(cut.string())));
    // The part that was read is in the slot, its messages listed.
    const size_t shown = f.Window().Slots()[0].DecodeLists.Packets.size();
    EXPECT_GT(shown, 0u);
    // Fewer packets than the whole capture decodes to, so only the part that was read is in the
    // slot.
    EXPECT_LT(shown, BuildCaptureRecord(ReadCaptureFile(kCapture).Capture).DecodeLists.Packets.size());
    // The notice starts with the path and one more character, so the reason begins at the path's
    // length plus one: after a 20-character path, at 21.
    EXPECT_EQ(CaptureOpenNotice(cut, read, 2).find("The file ends inside its raw data: "),
              cut.string().size() + 1);
}

TEST(DamagedFile, AFileThatIsNoCaptureIsNamedWithWhatIsWrong) {
    MainWindowFixture f;
    QTemporaryDir folder;
    const std::filesystem::path dir = folder.path().toStdString();
    struct Case {
        std::filesystem::path Path;
        std::string Bytes;
        std::string Says;
    };
    // One file has a capture's extension but 2000 bytes of 'x', the other is plain text under
    // another extension.
    for (const Case& c : {Case{dir / "junk.pdw", std::string(2000, 'x'), "no PDW signature"},
                          Case{dir / "junk.txt", "hello\nworld\n", Pick(kNotValidFileMessage)}}) {
        WriteFile(c.Path, c.Bytes);
        ModalAnswerer answers;
        f.Window().OpenCaptureFile(c.Path);
        ASSERT_EQ(answers.Texts.size(), 1) << c.Path;
        EXPECT_TRUE(answers.Texts[0].contains(QString::fromStdString(c.Path.string())));
        EXPECT_TRUE(answers.Texts[0].contains(QString::fromStdString(c.Says)))
            << answers.Texts[0].toStdString();
        // A refused file leaves the first slot empty.
        EXPECT_TRUE(f.Window().Slots()[0].IsEmpty());
    }
}

}  // namespace
}  // namespace tq
