/*
 * Tests the two capture file forms: the binary .pdw form (a 5-byte signature, a 312-byte header,
 * then the raw record bytes) and the line-based text form, along with the status and message that
 * ReadCaptureFile gives for each kind of failure. SampleCapture builds a header with a fixed date
 * and name. Byte-level cases go straight to ParsePdwBytes and ParseCaptureText, while the file
 * cases go through a TempFolder. The text tests cover export, how the reader turns lines into
 * records, what it refuses and where it stops, and a round trip of real captures with VBUS records
 * appended.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "capture/capture_record.h"
#include "files/capture_file.h"
#include "files/text_capture.h"
#include "files/whole_file.h"
#include "tests/engine/temp_folder.h"

namespace tq {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

using Bytes = std::vector<uint8_t>;

// RawLength is set from raw's size before raw is moved in, so the two always agree.
TStoredCapture SampleCapture(Bytes raw) {
    TStoredCapture capture;
    capture.Header.CcLine = 1;
    capture.Header.StartLevel = 1;
    std::strcpy(capture.Header.Name, "No name");
    capture.Header.FormatByte = 10;
    capture.Header.Year = 2024;
    capture.Header.Month = 2;
    capture.Header.Day = 28;
    capture.Header.Hour = 3;
    capture.Header.Minute = 38;
    capture.Header.Second = 45;
    capture.Header.Hundredths = 7;
    capture.Header.RawLength = static_cast<int32_t>(raw.size());
    capture.RawData = std::move(raw);
    return capture;
}

std::string PdwText(const TStoredCaptureHeader& header, const Bytes& raw) {
    Bytes bytes = PdwFileBytes(header, raw);
    return std::string(bytes.begin(), bytes.end());
}

void ExpectSameCapture(const TStoredCapture& actual, const TStoredCapture& expected) {
    // Compares kHeaderSize bytes of the header as raw memory, so every byte, name padding
    // included, must match.
    EXPECT_EQ(0, std::memcmp(&actual.Header, &expected.Header, kHeaderSize));
    EXPECT_EQ(actual.RawData, expected.RawData);
}

TEST(PdwFile, SavedFileReadsBackAndReplacesAnOlderOne) {
    TempFolder folder;
    auto path = folder / "capture.pdw";
    // A first save of 5000 bytes is replaced by a 7-byte capture; the size check below shows that
    // none of the older, longer file remains.
    ASSERT_TRUE(SaveCaptureFile(path, SampleCapture(Bytes(5000, 0x42))));
    TStoredCapture capture = SampleCapture({25, 0x80, 0x00, 0x00, 0x80, 0xC1, 0xF4});
    ASSERT_TRUE(SaveCaptureFile(path, capture));

    std::string file = ReadBytes(path);
    // 5 signature bytes, a 312-byte header and the 7 raw bytes.
    ASSERT_EQ(file.size(), 5u + 312u + 7u);
    EXPECT_EQ(file.substr(0, 5), std::string("PDW\x01\x00", 5));
    CaptureReadResult read = ReadCaptureFile(path);
    ASSERT_TRUE(read.Ok());
    EXPECT_FALSE(read.Shortened);
    EXPECT_TRUE(read.Message.empty());
    ExpectSameCapture(read.Capture, capture);
}

TEST(PdwFile, DamagedFiles) {
    // This header has RawLength 0; the files are built with it, then RawLength is patched in
    // place.
    TStoredCaptureHeader header = SampleCapture({}).Header;
    Bytes raw(20, 7);
    std::string good = PdwText(header, raw);
    TStoredCaptureHeader huge = header;
    huge.RawLength = 500000;
    std::string hugeFile = PdwText(header, Bytes(500000, 3));
    // RawLength sits 308 bytes into the header, after the 5-byte signature; the huge file holds
    // 500000 raw bytes, but the reader keeps only 400000.
    std::memcpy(hugeFile.data() + 5 + 308, &huge.RawLength, 4);
    TStoredCaptureHeader negative = header;
    negative.RawLength = -5;
    std::string negativeFile = PdwText(header, raw);
    std::memcpy(negativeFile.data() + 5 + 308, &negative.RawLength, 4);

    struct Case {
        const char* what;
        std::string file;
        CaptureReadStatus status;
        int rawLength;
        bool shortened;
    };
    // Raw bytes fewer than RawLength are kept and marked Shortened (20 declared, 15 present), and
    // bytes after the raw data are ignored; a cut header, a negative length or fewer bytes than
    // the signature fail to read.
    const Case cases[] = {
        {"another signature", "PDX" + good.substr(3), CaptureReadStatus::NotCapture, 0, false},
        {"shorter than the signature", "PD", CaptureReadStatus::ReadError, 0, false},
        {"empty", "", CaptureReadStatus::ReadError, 0, false},
        {"header cut off", good.substr(0, 200), CaptureReadStatus::ReadError, 0, false},
        {"raw bytes cut off", good.substr(0, good.size() - 5), CaptureReadStatus::Ok, 15, true},
        {"bytes after the raw data", good + "tail", CaptureReadStatus::Ok, 20, false},
        {"RawLength above 400,000", hugeFile, CaptureReadStatus::Ok, 400000, false},
        {"negative RawLength", negativeFile, CaptureReadStatus::ReadError, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = reinterpret_cast<const uint8_t*>(c.file.data());
        CaptureReadResult read = ParsePdwBytes(std::span(bytes, c.file.size()));
        EXPECT_EQ(read.Status, c.status);
        // Only readable captures have a header and raw data to check.
        if (!read.Ok()) continue;
        EXPECT_EQ(read.Capture.Header.RawLength, c.rawLength);
        EXPECT_EQ(read.Capture.RawData.size(), static_cast<size_t>(c.rawLength));
        EXPECT_EQ(read.Shortened, c.shortened);
    }
}

TEST(CaptureFile, MessagesOfAFailedOpen) {
    TempFolder folder;
    // bad.txt fails on its first line; number.txt has a good first line but a T value that is not
    // a number.
    WriteBytes(folder / "bad.txt", "N=PDX\r\nT=1.0\r\n");
    WriteBytes(folder / "number.txt", "N=PDW\r\nT=1.0\r\nT=abc\r\n");
    WriteBytes(folder / "other.pdw", "not a capture file at all");
    // A directory with a capture's extension cannot be read as a file.
    std::filesystem::create_directory(folder / "folder.pdw");
    WriteBytes(folder / "tiny.pdw", "PDW");
    // Sparse: larger than what a text capture may take, without writing it.
    WriteBytes(folder / "huge.txt", "N=PDW\r\nT=1.0\r\n");
    // 256 << 20 bytes plus one, a single byte over the text limit.
    std::filesystem::resize_file(folder / "huge.txt", (static_cast<uintmax_t>(256) << 20) + 1);
    struct Case {
        std::filesystem::path path;
        CaptureReadStatus status;
        std::string message;
    };
    // Read errors carry "File Error:" followed by the path; a file with another signature, a
    // missing file and an empty path carry no message.
    const Case cases[] = {
        {folder / "bad.txt", CaptureReadStatus::NotValid, "不是有效的文件"},
        {folder / "number.txt", CaptureReadStatus::ReadError,
         "File Error:" + (folder / "number.txt").string()},
        {folder / "folder.pdw", CaptureReadStatus::ReadError,
         "File Error:" + (folder / "folder.pdw").string()},
        {folder / "other.pdw", CaptureReadStatus::NotCapture, ""},
        {folder / "tiny.pdw", CaptureReadStatus::ReadError, "File Error:" + (folder / "tiny.pdw").string()},
        {folder / "huge.txt", CaptureReadStatus::ReadError, "File Error:" + (folder / "huge.txt").string()},
        {folder / "missing.pdw", CaptureReadStatus::Missing, ""},
        {"", CaptureReadStatus::Missing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        CaptureReadResult read = ReadCaptureFile(c.path);
        EXPECT_EQ(read.Status, c.status);
        EXPECT_EQ(read.Message, c.message);
    }
}

TEST(CaptureFile, ExtensionDecidesTheFormCaseInsensitively) {
    TempFolder folder;
    const std::string text = "N=PDW\r\nT=2.5\r\n";
    struct Case {
        const char* name;
        bool readAsText;
    };
    // Only a final .txt extension, in any letter case, selects the text form; other names,
    // e.txt.pdw and f.text among them, are read as .pdw, so the same text fails the signature
    // check with NotCapture.
    const Case cases[] = {{"a.txt", true},        {"b.TXT", true},      {"c.TxT", true},  {"d.pdw", false},
                          {"noextension", false}, {"e.txt.pdw", false}, {"f.text", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(folder / c.name, text);
        EXPECT_EQ(IsTextCapturePath(c.name), c.readAsText);
        CaptureReadResult read = ReadCaptureFile(folder / c.name);
        EXPECT_EQ(read.Status, c.readAsText ? CaptureReadStatus::Ok : CaptureReadStatus::NotCapture);
    }
}

TEST(TextCapture, ExportWritesOneLinePerRecordInStreamOrder) {
    // The last two bytes start a record that is not complete, so no line is written for them.
    TStoredCapture capture = SampleCapture({25, 0x80, 0x00, 0x00, 0x80, 0xC1, 0xF4, 0, 0xBF, 0xFF, 0xFF, 0xFF,
                                            0xC0, 0x07, 0x80, 0x00});  // last record cut off
    capture.Header.StartLevel = 0;
    // C and P lines come from CcLine and StartLevel, then one T or V line per record in stream
    // order.
    EXPECT_EQ(CaptureText(capture.Header, capture.RawData),
              "N=PDW\r\nC=1\r\nP=0\r\nT=2.5\r\nT=12.8\r\nV=5.00\r\nT=0.0\r\nT=107374182.3\r\nV=0.07\r\n");
}

TEST(TextCapture, ReaderBuildsRecordsFromTheLines) {
    struct Case {
        const char* text;
        Bytes raw;
        int ccLine;
        int startLevel;
    };
    // A text with only the first line gives no records, and CcLine and StartLevel stay 0.
    const Case cases[] = {
        {"N=PDW", {}, 0, 0},
        {"N=PDW\r\nT=12.8\r\nT=12.7\r\nV=5.00\r\n", {0x80, 0x00, 0x00, 0x80, 127, 0xC1, 0xF4}, 0, 0},
        // order after the first line is free; C and P may come last; LF-only and CR-only breaks
        {"N=PDW\nT=0.05\rV=0.004\nP=7\nC=1\n", {1, 0xC0, 0x00}, 1, 1},
        // other lines (a second N=PDW, comments, empty lines) are ignored; blanks around numbers
        {"N=PDW\r\n\r\nN=PDW\r\n# T=1\r\nT= 1.5 \r\nP=0\r\n", {15}, 0, 0},
        // only the low 30 bits of an interval, the low 14 bits of a VBUS value
        {"N=PDW\r\nT=107374182.4\r\nV=163.84\r\nT=-1.0\r\n", {0, 0xC0, 0x00, 0xBF, 0xFF, 0xFF, 0xF7}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CaptureReadResult read = ParseCaptureText(c.text);
        ASSERT_TRUE(read.Ok());
        EXPECT_EQ(read.Capture.RawData, c.raw);
        EXPECT_EQ(read.Capture.Header.RawLength, static_cast<int32_t>(c.raw.size()));
        EXPECT_EQ(read.Capture.Header.CcLine, c.ccLine);
        EXPECT_EQ(read.Capture.Header.StartLevel, c.startLevel);
        EXPECT_STREQ(read.Capture.Header.Name, "No name");
        // A text capture carries no date and no format byte, and its name is always "No name".
        EXPECT_EQ(int{read.Capture.Header.Year}, 0);
        EXPECT_EQ(read.Capture.Header.FormatByte, 0);
    }
}

TEST(TextCapture, ReaderRefusesWhatDoesNotRead) {
    struct Case {
        const char* text;
        CaptureReadStatus status;
    };
    // The first line must be exactly N=PDW, in upper case, with no trailing blank or leading empty
    // line, or the result is NotValid; a later value that is empty, missing, written with a comma,
    // not an integer for C, too large, or nan gives ReadError.
    const Case cases[] = {
        {"", CaptureReadStatus::NotValid},
        {"N=PDW \r\nT=1.0\r\n", CaptureReadStatus::NotValid},
        {"\r\nN=PDW\r\n", CaptureReadStatus::NotValid},
        {"n=pdw\r\n", CaptureReadStatus::NotValid},
        {"N=PDW\r\nT=\r\n", CaptureReadStatus::ReadError},
        {"N=PDW\r\nT\r\n", CaptureReadStatus::ReadError},
        {"N=PDW\r\nV=5,00\r\n", CaptureReadStatus::ReadError},
        {"N=PDW\r\nC=1.5\r\n", CaptureReadStatus::ReadError},
        {"N=PDW\r\nT=1e300\r\n", CaptureReadStatus::ReadError},
        {"N=PDW\r\nT=nan\r\n", CaptureReadStatus::ReadError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseCaptureText(c.text).Status, c.status);
    }
}

TEST(TextCapture, ReaderStopsOnceMoreThan399996BytesWereMade) {
    std::string text = "N=PDW\r\n";
    // Each T=12.8 line makes 4 bytes, so 99999 lines make 399,996 bytes, exactly the limit.
    for (int i = 0; i < 99999; ++i) text += "T=12.8\r\n";  // 399,996 bytes
    std::string longer = text + "T=1.0\r\nT=1.0\r\nC=1\r\n";
    // One more T=12.8 reaches 400000, over the limit, so reading stops and the T=1.0 and C=1 lines
    // are never applied: RawLength 400000 and CcLine 0.
    text += "T=12.8\r\nT=1.0\r\nC=1\r\n";
    CaptureReadResult read = ParseCaptureText(text);
    ASSERT_TRUE(read.Ok());
    EXPECT_EQ(read.Capture.Header.RawLength, 400000);
    EXPECT_EQ(read.Capture.Header.CcLine, 0);  // the lines after the stop are not read
    // Here a one-byte T=1.0 makes 399,997, already over, so the second T=1.0 and the C=1 line are
    // dropped.
    read = ParseCaptureText(longer);
    ASSERT_TRUE(read.Ok());
    EXPECT_EQ(read.Capture.Header.RawLength, 399997);
    EXPECT_EQ(read.Capture.Header.CcLine, 0);
}

TEST(TextCapture, ExportedRealCapturesReadBackToTheSameRawData) {
    TempFolder folder;
    for (const char* name : {"negotiation-20v", "hard-reset", "phone-get-source-cap-ext"}) {
        SCOPED_TRACE(name);
        CaptureReadResult original = ReadCaptureFile(std::filesystem::path(TQ740_SOURCE_DIR) / "captures" /
                                                     (std::string(name) + ".pdw"));
        ASSERT_TRUE(original.Ok());
        TStoredCapture withVbus = original.Capture;
        // VBUS values from 0 up to 16383, the largest 14-bit value, cover the whole range a V line
        // keeps.
        for (uint32_t v : {0u, 500u, 2000u, 16383u}) AppendVbusRecord(withVbus.RawData, v);
        // The upper-case .TXT name makes ReadCaptureFile read the exported file back as text.
        auto path = folder / (std::string(name) + ".TXT");
        ASSERT_TRUE(ExportCaptureText(withVbus, path));
        CaptureReadResult back = ReadCaptureFile(path);
        ASSERT_TRUE(back.Ok());
        EXPECT_EQ(back.Capture.RawData, withVbus.RawData);
        EXPECT_EQ(back.Capture.Header.CcLine, withVbus.Header.CcLine);
        EXPECT_EQ(back.Capture.Header.StartLevel, withVbus.Header.StartLevel);
    }
}

}  // namespace
}  // namespace tq
