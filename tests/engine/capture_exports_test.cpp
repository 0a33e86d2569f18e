// Captures written for other tools: pcapng packets (pseudo-header, message as sent, timestamps from
// the capture's date), sigrok sessions and value change dumps that the program's own readers turn
// back into the same edges.
#include <gtest/gtest.h>

#include <libdeflate.h>
#include <stdlib.h>
#include <algorithm>

#include <cstring>
#include <ctime>

#include "capture/bmc_encoder.h"
#include "capture/capture_record.h"
#include "files/capture_file.h"
#include "interchange/pcapng_export.h"
#include "interchange/recording_export.h"
#include "interchange/recording_file.h"
#include "interchange/run_deflate.h"
#include "interchange/sigrok_session.h"
#include "interchange/sigrok_writer.h"
#include "interchange/vcd_reader.h"
#include "interchange/vcd_writer.h"
#include "pd/power_objects.h"
#include "tests/engine/temp_folder.h"
#include "tests/support/encoded_negotiation.h"
#include "tests/support/recording_writer.h"

namespace tq {
namespace {

using testing::TempFolder;

// Folder of the sample .pdw captures under the source tree; RealCapture appends ".pdw" to each
// name in kCaptureNames.
const std::filesystem::path kCaptures = std::filesystem::path(TQ740_SOURCE_DIR) / "captures";
const char* const kCaptureNames[] = {"negotiation-20v", "phone-get-source-cap-ext", "hard-reset"};

// EXPECT rather than ASSERT: a failed read is reported with the capture's name, and a record is
// still built from whatever read.Capture holds.
TCaptureRecord RealCapture(const std::string& name) {
    CaptureReadResult read = ReadCaptureFile(kCaptures / (name + ".pdw"));
    EXPECT_EQ(read.Status, CaptureReadStatus::Ok) << name;
    return BuildCaptureRecord(read.Capture);
}

// The encoder's negotiation with VBUS, a damaged CRC on the Request and a Hard Reset, on CC2.
TCaptureRecord EncodedCapture() {
    CaptureBuilder builder(3, 1.0);
    builder.SetVbus(5040);
    builder.AddIdle(12000);
    // Each message is a copy, so setting CrcFlip to 0x10 on the one with header 0x1082 leaves
    // kEncodedNegotiation untouched; the pcapng test later expects that message's CRC to be
    // PdCrc32 of the table entry XOR 0x10.
    for (EncodedMessage m : testing::kEncodedNegotiation) {
        if (m.Header == 0x1082) m.CrcFlip = 0x10;
        builder.AddMessage(m);
        builder.AddIdle(700);
        // VBUS moves from 5040 to 20010 only after the message with header 0x05A6, so the first
        // packet's pseudo-header carries 5040 and the last one, the Hard Reset, carries 20010.
        if (m.Header == 0x05A6) builder.SetVbus(20010);
    }
    builder.AddIdle(25000);
    builder.AddReset(kHardReset);
    builder.AddIdle(25000);
    // The date and name go on the stored header before BuildCaptureRecord, so they reach the
    // interface name "CC2 2026-03-14 15:09:26.53", the description "charger" and every packet
    // timestamp.
    TStoredCapture stored = builder.Stored(1);
    stored.Header.Year = 2026;
    stored.Header.Month = 3;
    stored.Header.Day = 14;
    stored.Header.Hour = 15;
    stored.Header.Minute = 9;
    stored.Header.Second = 26;
    stored.Header.Hundredths = 53;
    SetNameBytes(stored.Header, "charger");
    return BuildCaptureRecord(stored);
}

// Captures' dates are local times; the tests read them in UTC.
class UtcZone {
public:
    // Keeps any existing TZ value, then switches the process to UTC; tzset makes the C library
    // reread TZ before any local date is converted. Create one at the start of each test that
    // converts capture dates.
    UtcZone() {
        const char* zone = getenv("TZ");
        if (zone != nullptr) saved_ = zone, hadZone_ = true;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    // Puts back the saved TZ, or removes TZ if there was none, and calls tzset again so later
    // tests see the original zone.
    ~UtcZone() {
        if (hadZone_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::string saved_;
    bool hadZone_ = false;
};

// Little-endian 32-bit read: the highest byte is shifted in first, so the bytes 4D 3C 2B 1A at
// at..at+3 give 0x1A2B3C4D. There is no bounds check, so callers must keep at + 4 within bytes.
uint32_t Read32(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}
// Little-endian 16-bit read of bytes[at] (low) and bytes[at + 1] (high).
uint16_t Read16(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

// A plain reader of what the writer produces: blocks, interfaces and packets.
struct PcapngBlock {
    uint32_t Type = 0;
    std::string Body;
};
struct PcapngPacket {
    uint32_t Interface = 0;
    uint64_t Timestamp = 0;
    std::string Data;
};
struct PcapngInterface {
    uint16_t LinkType = 0;
    std::vector<std::pair<uint16_t, std::string>> Options;
};

// Splits a pcapng file into blocks. Each block is a type (4 bytes), a total length (4), the body,
// then the total length again, so the body is length minus 12 bytes starting 8 bytes in. A length
// not divisible by 4, one running past the end, or one not repeated at the block's end fails the
// test.
std::vector<PcapngBlock> Blocks(const std::string& file) {
    std::vector<PcapngBlock> blocks;
    // The loop stops once fewer than 12 bytes remain, the size of the smallest possible block.
    for (size_t at = 0; at + 12 <= file.size();) {
        const uint32_t length = Read32(file, at + 4);
        EXPECT_EQ(length % 4, 0u);
        EXPECT_LE(at + length, file.size());
        EXPECT_EQ(Read32(file, at + length - 4), length);
        blocks.push_back({Read32(file, at), file.substr(at + 8, length - 12)});
        at += length;
    }
    return blocks;
}

// Reads pcapng options starting at offset from. Each option is a 16-bit code, a 16-bit length and
// the value padded to a multiple of 4 bytes; code 0 ends the list.
std::vector<std::pair<uint16_t, std::string>> Options(const std::string& body, size_t from) {
    std::vector<std::pair<uint16_t, std::string>> options;
    for (size_t at = from; at + 4 <= body.size();) {
        const uint16_t code = Read16(body, at);
        const uint16_t length = Read16(body, at + 2);
        if (code == 0) break;
        options.emplace_back(code, body.substr(at + 4, length));
        // A 7-byte value takes (7 + 3) / 4 * 4 = 8 bytes, so the next option starts 4 + 8 = 12
        // bytes further on.
        at += 4 + (length + 3u) / 4 * 4;
    }
    return options;
}

// Fills interfaces and packets from the Interface Description blocks (type 1) and Enhanced Packet
// blocks (type 6), in file order; other block types are passed over.
void Parse(const std::string& file, std::vector<PcapngInterface>& interfaces,
           std::vector<PcapngPacket>& packets) {
    std::vector<PcapngBlock> blocks = Blocks(file);
    ASSERT_FALSE(blocks.empty());
    // The first block must be a Section Header Block, whose body opens with the byte-order magic,
    // here read little-endian.
    EXPECT_EQ(blocks[0].Type, 0x0A0D0D0Au);
    EXPECT_EQ(Read32(blocks[0].Body, 0), 0x1A2B3C4Du);
    for (const PcapngBlock& block : blocks) {
        // The link type is the first 16 bits of the interface block; options start at 8, after the
        // link type, a reserved field and the snapshot length.
        if (block.Type == 1) interfaces.push_back({Read16(block.Body, 0), Options(block.Body, 8)});
        if (block.Type == 6) {
            // Enhanced Packet body: interface id at 0, timestamp high and low words at 4 and 8,
            // captured length at 12, original length at 16, data from 20. Equal lengths mean no
            // packet was cut.
            const uint32_t captured = Read32(block.Body, 12);
            EXPECT_EQ(Read32(block.Body, 16), captured);
            packets.push_back({Read32(block.Body, 0),
                               uint64_t{Read32(block.Body, 4)} << 32 | Read32(block.Body, 8),
                               block.Body.substr(20, captured)});
        }
    }
}

TEST(PcapngExport, EveryPacketIsPseudoHeaderThenTheMessageAsSent) {
    UtcZone utc;
    const TCaptureRecord record = EncodedCapture();
    std::vector<PcapngInterface> interfaces;
    std::vector<PcapngPacket> packets;
    Parse(CapturePcapng(record), interfaces, packets);
    ASSERT_EQ(interfaces.size(), 1u);
    EXPECT_EQ(interfaces[0].LinkType, 147);
    // Option 2 is the interface name (CC line and capture date), option 3 the description (capture
    // name), and option 9 the timestamp resolution: a single byte 7 means 10^-7 s, so each tick is
    // 100 ns.
    const std::vector<std::pair<uint16_t, std::string>> expectedOptions = {
        {2, "CC2 2026-03-14 15:09:26.53"}, {3, "charger"}, {9, std::string(1, '\x07')}};
    EXPECT_EQ(interfaces[0].Options, expectedOptions);

    const std::vector<TPdPacket>& sent = record.DecodeLists.Packets;
    ASSERT_EQ(packets.size(), sent.size());
    ASSERT_EQ(sent.size(), testing::kEncodedNegotiation.size() + 1);
    EXPECT_EQ(Read16(packets.front().Data, 4), 5040);
    EXPECT_EQ(Read16(packets.back().Data, 4), 20010);  // after PS_RDY
    // 2026-03-14 15:09:26.53 UTC in ticks since 1970.
    const uint64_t start = 1773500966ull * 10'000'000 + 53 * 100'000;
    for (size_t i = 0; i < sent.size(); ++i) {
        const PcapngPacket& packet = packets[i];
        const std::string& data = packet.Data;
        SCOPED_TRACE(i);
        EXPECT_EQ(packet.Interface, 0u);
        // With 100 ns ticks, each timestamp is the capture start in ticks since 1970 plus the
        // packet's StartTick.
        EXPECT_EQ(packet.Timestamp, start + static_cast<uint64_t>(sent[i].StartTick));
        ASSERT_GE(data.size(), kPdPseudoHeaderSize);
        EXPECT_EQ(data[0], 1);
        EXPECT_EQ(data[1], static_cast<char>(sent[i].SopKind));
        // VBUS is sampled once per 10,000 ticks (1 ms), hence StartTick / 10000; bytes 6-7 hold
        // the packet's length in ticks.
        EXPECT_EQ(Read16(data, 4), record.VbusSamples[static_cast<size_t>(sent[i].StartTick / 10000)]);
        EXPECT_EQ(Read16(data, 6), sent[i].EndTick - sent[i].StartTick);
        const uint8_t flags = static_cast<uint8_t>(data[2]);
        EXPECT_TRUE(flags & kPdFlagVbus);
        EXPECT_TRUE(flags & kPdFlagCc2);
        // The Hard Reset carries only the pseudo-header, with no message bytes and the CRC-ok flag
        // clear.
        if (sent[i].IsReset()) {
            EXPECT_EQ(data.size(), kPdPseudoHeaderSize);
            EXPECT_FALSE(flags & kPdFlagCrcOk);
            continue;
        }
        // Indexing kEncodedNegotiation by i holds because the reset, the one extra packet, comes
        // last and was skipped above.
        const EncodedMessage& m = testing::kEncodedNegotiation[i];
        // After the pseudo-header: the 16-bit message header at offset 8, each 32-bit object from
        // offset 10, and the 32-bit CRC in the last four bytes.
        ASSERT_EQ(data.size(), kPdPseudoHeaderSize + 2 + 4 * m.Objects.size() + 4);
        EXPECT_EQ(Read16(data, 8), m.Header);
        for (size_t k = 0; k < m.Objects.size(); ++k) EXPECT_EQ(Read32(data, 10 + 4 * k), m.Objects[k]);
        const bool damaged = m.Header == 0x1082;
        // The CRC is written as received, so the damaged message keeps its flipped bit, and only
        // that message has its CRC-ok flag clear.
        EXPECT_EQ(Read32(data, data.size() - 4), PdCrc32(m) ^ (damaged ? 0x10u : 0u));
        EXPECT_EQ((flags & kPdFlagCrcOk) != 0, !damaged);
    }
}

TEST(PcapngExport, SeveralCapturesAreInterfacesOfOneSection) {
    UtcZone utc;
    std::vector<TCaptureRecord> records;
    for (const char* name : kCaptureNames) records.push_back(RealCapture(name));
    // Taken minutes apart and handed over latest first (as the slots hold them), they go out earliest
    // first.
    for (size_t i = 0; i < records.size(); ++i) records[i].Header.Minute = static_cast<uint8_t>(10 + 5 * i);
    std::vector<const TCaptureRecord*> pointers;
    // Pointers are pushed from rbegin, so the export gets the latest capture (minute 20) first.
    for (auto it = records.rbegin(); it != records.rend(); ++it) pointers.push_back(&*it);
    std::vector<PcapngInterface> interfaces;
    std::vector<PcapngPacket> packets;
    Parse(CapturesPcapng(pointers), interfaces, packets);
    ASSERT_EQ(interfaces.size(), records.size());
    // Interfaces come out earliest first, so interface c matches records[c]; the first option is
    // the name, compared with InterfaceName.
    for (size_t c = 0; c < records.size(); ++c)
        EXPECT_EQ(interfaces[c].Options.front().second, InterfaceName(records[c])) << c;
    // negotiation-20v was taken on 2025-01-05 at 12:30:00.00.
    EXPECT_EQ(CaptureEpochTicks(RealCapture("negotiation-20v").Header), 1736080200ll * 10'000'000);
    // at walks the packets in file order; they are expected grouped by capture, earliest capture
    // first, each on its own capture's interface.
    size_t at = 0;
    size_t requests = 0;
    for (size_t c = 0; c < records.size(); ++c) {
        // PointedKinds gives one entry per packet; a nonzero entry marks a Request that points at
        // an offered object, and it is written into byte 3 of the pseudo-header.
        const std::vector<uint8_t> kinds = PointedKinds(records[c]);
        for (size_t k = 0; k < records[c].DecodeLists.Packets.size(); ++k) {
            const TPdPacket& packet = records[c].DecodeLists.Packets[k];
            ASSERT_LT(at, packets.size());
            EXPECT_EQ(packets[at].Interface, c);
            EXPECT_EQ(packets[at].Timestamp,
                      static_cast<uint64_t>(CaptureEpochTicks(records[c].Header) + packet.StartTick));
            EXPECT_EQ(packets[at].Data, PdPacketBytes(records[c], packet, kinds[k]));
            // A Request after its offer says what it points at: these captures ask for fixed objects.
            if (kinds[k] != 0) {
                EXPECT_TRUE(packet.Is(TPdMessageType::Request)) << at;
                // Byte 3 holds the pointed object's type plus 1, here TPdoType::Fixed + 1.
                EXPECT_EQ(packets[at].Data[3], static_cast<uint8_t>(TPdoType::Fixed) + 1) << at;
                ++requests;
            }
            if (!packet.IsReset()) {
                EXPECT_TRUE(packets[at].Data[2] & kPdFlagCrcOk) << at;
            }
            ++at;
        }
    }
    // At least one Request must have been found, or the pointed-kind checks above would test
    // nothing.
    EXPECT_GT(requests, 0u);
    EXPECT_EQ(at, packets.size());
}

// The default header, and any header with a field out of range, gives 0 (the Unix epoch) instead
// of a date.
TEST(PcapngExport, DateOutsideTheCalendarStartsAtTheEpoch) {
    TStoredCaptureHeader header;
    EXPECT_EQ(CaptureEpochTicks(header), 0);
    header.Year = 2026;
    header.Month = 13;
    header.Day = 1;
    EXPECT_EQ(CaptureEpochTicks(header), 0);
    header.Month = 12;
    // Hundredths runs from 0 to 99, so 100 is refused even with a valid month.
    header.Hundredths = 100;
    EXPECT_EQ(CaptureEpochTicks(header), 0);
}

// Every edge of the capture (its last one too) as the level changes of a recording.
std::vector<int64_t> ChangesOf(const TCaptureRecord& record) {
    // EdgeTimes[0] opens the first interval and is not a change, so it is dropped; every later
    // edge, the last one included, becomes one change.
    return std::vector<int64_t>(record.EdgeTimes.begin() + 1, record.EdgeTimes.end());
}

// What the program reads back from a written recording: the same changes, then the idle tail.
void ExpectSameEdges(const RecordingReadResult& read, const TCaptureRecord& record,
                     const std::string& channel) {
    ASSERT_TRUE(read.Ok) << read.Message;
    ASSERT_EQ(read.Recording.Channels.size(), 1u);
    EXPECT_EQ(read.Recording.Channels[0].Name, channel);
    // The recording starts at the level of interval 0 and ends kRecordingTailTicks of idle after
    // the capture's Duration.
    EXPECT_EQ(read.Recording.Channels[0].InitialLevel, record.LevelOfInterval(0));
    EXPECT_EQ(read.Recording.Channels[0].Changes, ChangesOf(record));
    EXPECT_EQ(read.Recording.EndTick, record.Duration() + kRecordingTailTicks);
}

struct RecordingCase {
    const char* Extension;
    // A plain function pointer; the captureless lambdas in kRecordingCases convert to it.
    RecordingReadResult (*Read)(const std::filesystem::path&);
};
const RecordingCase kRecordingCases[] = {
    {".sr", [](const std::filesystem::path& path) { return ReadSigrokSession(path); }},
    {".vcd", [](const std::filesystem::path& path) { return ReadVcdFile(path); }},
};

TEST(RecordingExport, ReadsBackToTheSameEdges) {
    TempFolder folder;
    std::vector<TCaptureRecord> records = {EncodedCapture()};
    for (const char* name : kCaptureNames) records.push_back(RealCapture(name));
    for (const RecordingCase& c : kRecordingCases) {
        for (const TCaptureRecord& record : records) {
            SCOPED_TRACE(std::string(c.Extension) + " " + NameUtf8(record.Header));
            // One file name per format, overwritten for each record, so each read sees only the
            // latest write.
            const std::filesystem::path path = folder / (std::string("out") + c.Extension);
            testing::WriteBytes(path, RecordingFileBytes(path, record));
            // CcLine 1 is named CC2, and any other value CC1.
            ExpectSameEdges(c.Read(path), record, record.Header.CcLine == 1 ? "CC2" : "CC1");
            // Opened as the window opens a recording: one capture with the same edges and messages, and
            // the idle tail as its last interval.
            RecordingOpenResult opened = OpenRecording(path);
            ASSERT_TRUE(opened.Ok) << opened.Message;
            ASSERT_EQ(opened.Parts.size(), 1u);
            TCaptureRecord back = BuildCaptureRecord(opened.Parts[0].Capture);
            // Reopening adds one more edge at Duration plus the tail, which closes the idle tail
            // as the last interval.
            std::vector<int32_t> edges = record.EdgeTimes;
            edges.push_back(record.Duration() + static_cast<int32_t>(kRecordingTailTicks));
            EXPECT_EQ(back.EdgeTimes, edges);
            EXPECT_EQ(back.DecodeLists.Packets.size(), record.DecodeLists.Packets.size());
        }
    }
}

TEST(RecordingExport, SessionHoldsVbusAsAnAnalogChannelWhereTheCaptureHasIt) {
    const TCaptureRecord withVbus = EncodedCapture();
    // The session lists VBUS as analog channel 2 only when the capture has VBUS samples; for the
    // capture without them no analog2 line is written.
    EXPECT_EQ(SessionMetadata(withVbus),
              "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\ntotal probes=1\n"
              "samplerate=10 MHz\ntotal analog=1\nprobe1=CC2\nanalog2=VBUS\nunitsize=1\n");
    const TCaptureRecord without = RealCapture("negotiation-20v");
    EXPECT_EQ(SessionMetadata(without).find("analog2"), std::string::npos);
    const std::string vcd = CaptureVcd(withVbus);
    EXPECT_NE(vcd.find("$var real 64 \" VBUS $end"), std::string::npos);
    // VCD real values are the VBUS samples divided by 1000 with three decimals, on the identifier
    // from the $var line: 5040 becomes r5.040 and 20010 becomes r20.010.
    EXPECT_NE(vcd.find("r5.040 \"\n"), std::string::npos);
    EXPECT_NE(vcd.find("r20.010 \"\n"), std::string::npos);
    // The timescale matches the 100 ns tick, so VCD times are ticks unchanged.
    EXPECT_NE(vcd.find("$timescale 100ns $end"), std::string::npos);
    EXPECT_EQ(CaptureVcd(without).find("VBUS"), std::string::npos);
}

TEST(RecordingExport, LogicSamplesFollowTheIntervalsFromAnyStart) {
    const TCaptureRecord record = EncodedCapture();
    const int64_t duration = RecordingTicks(record);
    // whole holds one byte per tick over RecordingTicks, filled from tick 0.
    std::vector<uint8_t> whole(static_cast<size_t>(duration));
    FillLogicSamples(record, 0, whole);
    // The plain way: the level of the interval each tick lies in (after the last edge, the last one's).
    size_t k = 0;
    for (int32_t tick = 0; tick < duration; ++tick) {
        while (k + 1 < record.EdgeTimes.size() && record.EdgeTimes[k + 1] <= tick) ++k;
        ASSERT_EQ(whole[static_cast<size_t>(tick)], record.LevelOfInterval(static_cast<int>(k))) << tick;
    }
    // A fill from a later start must equal the matching slice of the whole fill, down to a start 3
    // ticks before the end.
    for (int64_t from : {int64_t{1}, int64_t{12001}, duration / 2, duration - 3}) {
        std::vector<uint8_t> part(static_cast<size_t>(duration - from));
        FillLogicSamples(record, from, part);
        EXPECT_TRUE(std::equal(part.begin(), part.end(), whole.begin() + from)) << from;
    }
}

// Runs of every length around the match limits (1, 2, 3, 258, 259, 260 ...), of one-byte and
// four-byte units, inflate back to the same bytes.
TEST(RunDeflate, InflatesBackToTheSameBytes) {
    for (size_t unit : {size_t{1}, size_t{4}}) {
        std::vector<uint8_t> data;
        // The lengths sit around short matches and around DEFLATE's longest match of 258, plus
        // long runs of 1000 and 100000.
        const size_t runs[] = {1, 2, 3, 4, 64, 65, 66, 67, 257, 258, 259, 260, 261, 1000, 100000, 1, 2};
        uint8_t value = 0;
        for (size_t run : runs) {
            ++value;
            for (size_t k = 0; k < run; ++k) {
                // Each run has its own value, value * 17 + b, so neighbouring runs differ and, in
                // 4-byte units, the bytes within a unit differ as well.
                for (size_t b = 0; b < unit; ++b) data.push_back(static_cast<uint8_t>(value * 17 + b));
            }
        }
        const std::vector<uint8_t> deflated = RunDeflate(data, unit);
        // Data made of long runs must compress to less than a twentieth of its size.
        EXPECT_LT(deflated.size(), data.size() / 20);
        std::vector<uint8_t> inflated(data.size());
        // libdeflate inflates independently of RunDeflate; got receives the length produced and is
        // checked against the input size.
        libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
        size_t got = 0;
        EXPECT_EQ(libdeflate_deflate_decompress(decompressor, deflated.data(), deflated.size(),
                                                inflated.data(), inflated.size(), &got),
                  LIBDEFLATE_SUCCESS);
        libdeflate_free_decompressor(decompressor);
        EXPECT_EQ(got, data.size());
        EXPECT_EQ(inflated, data) << "unit " << unit;
    }
}

}  // namespace
}  // namespace tq
