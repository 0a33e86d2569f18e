// Real CC-line captures decode to the packets listed beside them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture/bmc_encoder.h"
#include "capture/capture_record.h"
#include "files/capture_file.h"
#include "pd/decoder.h"
#include "tests/support/same_decode_lists.h"

namespace tq {
namespace {

// TQ740_SOURCE_DIR is supplied by the build, so the tests find the checked-in captures wherever
// they run.
const std::filesystem::path kCapturesDir = std::filesystem::path(TQ740_SOURCE_DIR) / "captures";

// One line of a .expected file: index start end sop header objects; resets as Hard_Reset/Cable_Reset.
std::string PacketLine(size_t index, const TPdPacket& p) {
    char text[64];
    std::snprintf(text, sizeof text, "%zu %d %d ", index, p.StartTick, p.EndTick);
    std::string line = text;
    // A reset line ends at its name and carries no SOP name, header or objects. Other lines print
    // the header as four uppercase hex digits and each object as eight.
    if (p.IsReset()) return line + (p.SopKind == kHardReset ? "Hard_Reset" : "Cable_Reset");
    std::snprintf(text, sizeof text, "%s %04X", p.SopName.c_str(), p.Header);
    line += text;
    for (int i = 0; i < p.ObjectCount(); ++i) {
        std::snprintf(text, sizeof text, " %08X", p.Objects[i]);
        line += text;
    }
    return line;
}

// Trailing CRs and spaces are trimmed and blank lines dropped, so CRLF files and trailing blank
// lines still compare equal. A missing file reads as no lines, so a capture that recovers nothing
// needs no .recovered file.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// directory_iterator gives no fixed order, so the list is sorted to make failures appear in the
// same order on every run.
std::vector<std::filesystem::path> CaptureFiles() {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(kCapturesDir)) {
        if (entry.path().extension() == ".pdw") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(RealCaptures, DecodeToTheExpectedPackets) {
    const std::vector<std::filesystem::path> files = CaptureFiles();
    ASSERT_FALSE(files.empty()) << kCapturesDir;
    for (const auto& file : files) {
        const CaptureReadResult read = ReadCaptureFile(file);
        ASSERT_TRUE(read.Ok()) << file;
        const TCaptureRecord record = BuildCaptureRecord(read.Capture);
        // The fixed windows' packets, numbered among themselves, and those only the second reading
        // finds, numbered in the whole list.
        std::vector<std::string> decoded, recovered;
        for (size_t i = 0; i < record.DecodeLists.Packets.size(); ++i) {
            const TPdPacket& p = record.DecodeLists.Packets[i];
            if (p.Recovered) {
                recovered.push_back(PacketLine(i + 1, p));
            } else {
                decoded.push_back(PacketLine(decoded.size() + 1, p));
            }
        }
        std::filesystem::path expected = file;
        expected.replace_extension(".expected");
        EXPECT_EQ(decoded, ReadLines(expected)) << file.filename();
        // replace_extension swaps .expected for .recovered on the same path, so both files sit
        // beside the capture.
        expected.replace_extension(".recovered");
        EXPECT_EQ(recovered, ReadLines(expected)) << file.filename();
    }
}

// The second reading only adds: the fixed windows' packets stay as they are, every message's CRC is
// right, and a capture in which nothing is recovered keeps its five lists as they were.
TEST(RealCaptures, SecondReadingOnlyAdds) {
    for (const auto& file : CaptureFiles()) {
        SCOPED_TRACE(file.filename().string());
        const CaptureReadResult read = ReadCaptureFile(file);
        ASSERT_TRUE(read.Ok()) << file;
        const TCaptureRecord record = BuildCaptureRecord(read.Capture);
        // Decoding with bit recovery off gives the fixed windows' lists alone, which the kept
        // packets must match.
        TDecodeLists designed;
        DecodeCapture(record.EdgeTimes, designed, TBitRecovery::Off);
        std::vector<TPdPacket> kept;
        for (const TPdPacket& p : record.DecodeLists.Packets) {
            // Resets carry no CRC, so only the other packets must have CrcOk.
            EXPECT_TRUE(p.IsReset() || p.CrcOk) << p.StartTick;
            if (!p.Recovered) kept.push_back(p);
        }
        EXPECT_TRUE(testing::SameList("Packets", kept, designed.Packets, testing::SamePacket));
        // Only when nothing was recovered can all five lists be compared whole, because recovered
        // packets add entries to the other lists too.
        if (kept.size() == record.DecodeLists.Packets.size())
            testing::ExpectSameLists(record.DecodeLists, designed);
    }
}

// The CRC words the chargers and phones sent are the CRC-32 the encoder computes.
TEST(RealCaptures, CrcWordsMatchTheEncoder) {
    for (const auto& file : CaptureFiles()) {
        const CaptureReadResult read = ReadCaptureFile(file);
        ASSERT_TRUE(read.Ok()) << file;
        const TCaptureRecord record = BuildCaptureRecord(read.Capture);
        const std::vector<TWaveSegment>& words = record.DecodeLists.Words;
        int checked = 0;
        for (size_t i = 0; i < words.size(); ++i) {
            // rfind with position 0 tests the H: prefix. Bits 12 to 14 of the header word then
            // give the count of data objects that follow it.
            if (words[i].Label.rfind("H:", 0) != 0) continue;
            EncodedMessage m{0, static_cast<uint16_t>(words[i].Value), {}};
            const size_t count = (m.Header >> 12) & 7;
            // This skips a header whose objects and CRC would run past the list. A header at index
            // 0 with four objects needs its CRC at index 5, so a five-word list skips it.
            if (i + 1 + count >= words.size()) continue;
            for (size_t k = 0; k < count; ++k)
                m.Objects.push_back(static_cast<uint32_t>(words[i + 1 + k].Value));
            const TWaveSegment& crc = words[i + 1 + count];
            ASSERT_EQ(crc.Label.rfind("CRC:", 0), 0u) << file.filename() << " word " << i;
            EXPECT_EQ(static_cast<uint32_t>(crc.Value), PdCrc32(m)) << file.filename() << " word " << i;
            ++checked;
        }
        // Each capture must hold at least one complete message, so the test cannot pass by
        // skipping everything.
        EXPECT_GT(checked, 0) << file.filename();
    }
}

}  // namespace
}  // namespace tq
