// Logic-analyser recordings of the CC line: sigrok sessions and value change dumps made from the
// encoder's captures decode to the same messages, busy recordings split into whole captures, and
// every damaged or unsuitable recording is refused with a message naming the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <random>

#include "capture/bmc_encoder.h"
#include "capture/capture_record.h"
#include "checker/checker.h"
#include "interchange/channel_picker.h"
#include "interchange/pcapng_export.h"
#include "interchange/recording_captures.h"
#include "interchange/recording_file.h"
#include "interchange/sigrok_session.h"
#include "interchange/vcd_reader.h"
#include "tests/engine/temp_folder.h"
#include "tests/support/edge_case_lines.h"
#include "tests/support/encoded_negotiation.h"
#include "tests/support/interposer_session.h"
#include "tests/support/recording_writer.h"

namespace tq {
namespace {

using testing::RecordedLine;
using testing::SampledRecording;
using testing::TempFolder;

using testing::kEncodedNegotiation;

// The encoder's capture of one negotiation, repeated `rounds` times on line "CC1" (the encoder
// itself stops at one capture's worth of edges; a recording does not).
struct EncodedLine {
    std::vector<TPdPacket> Packets;
    RecordedLine Line;
    int64_t DurationTicks = 0;
};

EncodedLine Encode(int rounds) {
    CaptureBuilder builder(7, 1.0);
    builder.AddIdle(20000);
    for (const EncodedMessage& m : kEncodedNegotiation) {
        builder.AddMessage(m);
        builder.AddIdle(600);
    }
    builder.AddIdle(20000);
    TCaptureRecord record = BuildCaptureRecord(builder.Stored(0));
    std::vector<int64_t> edges = testing::EdgesOfCapture(record.EdgeTimes);
    if (edges.size() % 2 != 0) edges.push_back(record.Duration() - 1);  // each round ends at the idle level
    EncodedLine encoded;
    encoded.Line.Name = "CC1";
    for (int r = 0; r < rounds; ++r) {
        for (int64_t edge : edges) encoded.Line.EdgeTicks.push_back(edge + int64_t{r} * record.Duration());
        encoded.Packets.insert(encoded.Packets.end(), record.DecodeLists.Packets.begin(),
                               record.DecodeLists.Packets.end());
    }
    encoded.DurationTicks = int64_t{rounds} * record.Duration();
    return encoded;
}

std::vector<TPdPacket> PacketsOf(const std::vector<RecordingPart>& parts) {
    std::vector<TPdPacket> packets;
    for (const RecordingPart& part : parts) {
        TCaptureRecord record = BuildCaptureRecord(part.Capture);
        EXPECT_LE(record.RawLength(), kMaxRawLength);
        EXPECT_LE(record.EdgeCount(), kMaxEdgeTimes);
        packets.insert(packets.end(), record.DecodeLists.Packets.begin(), record.DecodeLists.Packets.end());
    }
    return packets;
}

void ExpectSameMessages(const std::vector<TPdPacket>& found, const std::vector<TPdPacket>& sent) {
    ASSERT_EQ(found.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(found[i].Header, sent[i].Header) << "packet " << i;
        EXPECT_EQ(found[i].Objects, sent[i].Objects) << "packet " << i;
        EXPECT_EQ(found[i].TypeName, sent[i].TypeName) << "packet " << i;
    }
}

struct RateCase {
    uint64_t Rate;
    bool Vcd;
};

class RecordingRates : public ::testing::TestWithParam<RateCase> {};

TEST_P(RecordingRates, DecodeToTheEncodersMessages) {
    TempFolder folder;
    EncodedLine encoded = Encode(2);
    ASSERT_EQ(encoded.Packets.size(), 2 * kEncodedNegotiation.size());
    // An idle line beside the CC line, named first: the reader must pick the line with messages.
    SampledRecording sampled{GetParam().Rate, encoded.DurationTicks, {{"D0", 1, {}}, encoded.Line}};
    std::filesystem::path path = folder / (GetParam().Vcd ? "cc.vcd" : "cc.sr");
    if (GetParam().Vcd) {
        testing::WriteVcd(path, sampled);
    } else {
        ASSERT_TRUE(testing::WriteSigrokSession(path, sampled, 100'000));
    }
    RecordingOpenResult opened = OpenRecording(path);
    ASSERT_TRUE(opened.Ok) << opened.Message;
    EXPECT_EQ(opened.ChannelName, "CC1");
    ASSERT_EQ(opened.Parts.size(), 1u);
    EXPECT_EQ(opened.Parts[0].Capture.Header.CcLine, 0);
    ExpectSameMessages(PacketsOf(opened.Parts), encoded.Packets);
}

INSTANTIATE_TEST_SUITE_P(Rates, RecordingRates,
                         ::testing::Values(RateCase{2'000'000, false}, RateCase{2'400'000, false},
                                           RateCase{4'000'000, false}, RateCase{12'000'000, false},
                                           RateCase{24'000'000, false}, RateCase{50'000'000, false},
                                           RateCase{12'000'000, true}),
                         [](const auto& info) {
                             return std::to_string(info.param.Rate / 1'000) + "kHz" +
                                    (info.param.Vcd ? "Vcd" : "Session");
                         });

// The interposer's 2.4 MHz recording in captures/: every message the two ports sent, in order, with
// a right CRC; the collided frame as a damaged one; the fixture is what the encoder writes today.
TEST(RecordingImport, InterposerRecordingAt2400kHz) {
    const std::filesystem::path fixture =
        std::filesystem::path(TQ740_SOURCE_DIR) / "captures/interposer-2m4.sr";
    RecordingOpenResult opened = OpenRecording(fixture);
    ASSERT_TRUE(opened.Ok) << opened.Message;
    EXPECT_EQ(opened.ChannelName, "CC1");
    ASSERT_EQ(opened.Parts.size(), 1u);
    const TCaptureRecord record = BuildCaptureRecord(opened.Parts[0].Capture);
    const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
    ASSERT_EQ(packets.size(), testing::kInterposerMessages.size());
    for (size_t i = 0; i < packets.size(); ++i) {
        const EncodedMessage& sent = testing::kInterposerMessages[i].Message;
        EXPECT_EQ(packets[i].Header, sent.Header) << i;
        for (size_t k = 0; k < sent.Objects.size(); ++k)
            EXPECT_EQ(packets[i].Objects[k], sent.Objects[k]) << i;
        EXPECT_TRUE(packets[i].CrcOk) << i;
    }
    ASSERT_EQ(record.DecodeLists.Damaged.size(), 1u);
    const TDamagedFrame& collided = record.DecodeLists.Damaged[0];
    EXPECT_EQ(collided.Header,
              testing::kInterposerMessages[testing::kInterposerCollidedMessage].Message.Header);
    EXPECT_EQ(collided.Symbols, testing::kInterposerCollidedSymbols);
    EXPECT_EQ(collided.Stop, TFrameStop::LineEnded);
    EXPECT_LT(collided.EndTick, packets[testing::kInterposerCollidedMessage].StartTick);
    EXPECT_GT(collided.StartTick, packets[testing::kInterposerCollidedMessage - 1].EndTick);
    // In a pcapng export: between the messages, flagged damaged and not CRC ok, what was read (10
    // symbols, no whole word, stopped as the line ended: 3), the header as read.
    const std::string bytes = DamagedFrameBytes(record, collided);
    const uint16_t length = static_cast<uint16_t>(collided.EndTick - collided.StartTick);
    EXPECT_EQ(bytes, std::string({1, 0, kPdFlagDamaged, 0, 0, 0, static_cast<char>(length & 0xFF),
                                  static_cast<char>(length >> 8), testing::kInterposerCollidedSymbols, 0, 0,
                                  3, static_cast<char>(0x8F), 0x26}));
    const std::string pcapng = CapturePcapng(record);
    const size_t at = pcapng.find(bytes);
    ASSERT_NE(at, std::string::npos);
    EXPECT_GT(at, pcapng.find(PdPacketBytes(record, packets[testing::kInterposerCollidedMessage - 1])));
    EXPECT_LT(at, pcapng.find(PdPacketBytes(record, packets[testing::kInterposerCollidedMessage])));
    // The checker's finding of a transmission unreadable after its preamble sits where the frame starts
    // and names the frame.
    const TCheckReport report = CheckCapture(record);
    EXPECT_TRUE(std::any_of(report.Findings.begin(), report.Findings.end(), [&](const TCheckFinding& f) {
        return f.Rule == "Collision" && f.StartTick == collided.StartTick && f.DamagedIndex == 0;
    }));

    TempFolder folder;
    ASSERT_TRUE(testing::WriteInterposerRecording(folder / "again.sr"));
    RecordingOpenResult again = OpenRecording(folder / "again.sr");
    ASSERT_TRUE(again.Ok) << again.Message;
    EXPECT_EQ(again.Parts[0].Capture.RawData, opened.Parts[0].Capture.RawData);

    // The other CC line, when asked for, opens as the quiet line it is.
    RecordingOpenResult other = OpenRecording(fixture, "cc2");
    ASSERT_TRUE(other.Ok) << other.Message;
    EXPECT_TRUE(PacketsOf(other.Parts).empty());
}

// Chunks are inflated whole on several threads when they are deflated or stored; others (here
// bzip2) are streamed through one inflater. Every way reads the same messages.
TEST(RecordingImport, ChunksReadTheSameWhateverTheirCompression) {
    EncodedLine encoded = Encode(2);
    SampledRecording sampled{12'000'000, encoded.DurationTicks, {{"D0", 1, {}}, encoded.Line}};
    for (int32_t method : {ZIP_CM_DEFLATE, ZIP_CM_STORE, ZIP_CM_BZIP2}) {
        if (!zip_compression_method_supported(method, 1)) continue;
        TempFolder folder;
        ASSERT_TRUE(testing::WriteSigrokSession(folder / "cc.sr", sampled, 50'000, method));
        RecordingOpenResult opened = OpenRecording(folder / "cc.sr");
        ASSERT_TRUE(opened.Ok) << opened.Message;
        ExpectSameMessages(PacketsOf(opened.Parts), encoded.Packets);
    }
}

TEST(RecordingImport, NamedChannelIsTakenAndSetsTheCcLine) {
    TempFolder folder;
    EncodedLine encoded = Encode(1);
    encoded.Line.Name = "cc2";
    SampledRecording sampled{24'000'000, encoded.DurationTicks, {encoded.Line, {"CC1", 0, {1000, 2000}}}};
    testing::WriteVcd(folder / "two.vcd", sampled);
    RecordingOpenResult opened = OpenRecording(folder / "two.vcd", "CC2");
    ASSERT_TRUE(opened.Ok) << opened.Message;
    EXPECT_EQ(opened.Parts[0].Capture.Header.CcLine, 1);
    ExpectSameMessages(PacketsOf(opened.Parts), encoded.Packets);
}

TEST(RecordingImport, BusyRecordingSplitsIntoWholeCaptures) {
    TempFolder folder;
    EncodedLine encoded = Encode(330);  // about 2.6 captures' worth of edges
    ASSERT_GT(encoded.Line.EdgeTicks.size(), 2u * kMaxRecordingIntervals);
    SampledRecording sampled{12'000'000, encoded.DurationTicks, {encoded.Line}};
    testing::WriteVcd(folder / "long.vcd", sampled);
    RecordingOpenResult opened = OpenRecording(folder / "long.vcd");
    ASSERT_TRUE(opened.Ok) << opened.Message;
    // Splitting at idle gaps leaves each part a little short of full.
    const size_t fullParts =
        (encoded.Line.EdgeTicks.size() + kMaxRecordingIntervals - 1) / kMaxRecordingIntervals;
    EXPECT_GE(opened.Parts.size(), fullParts);
    EXPECT_LE(opened.Parts.size(), fullParts + 1);
    for (size_t i = 1; i < opened.Parts.size(); ++i) {
        EXPECT_GT(opened.Parts[i].StartTick, opened.Parts[i - 1].StartTick);
    }
    ExpectSameMessages(PacketsOf(opened.Parts), encoded.Packets);
}

// Transmitters at the edges of the bit-rate range, some with strongly skewed half cells, recorded by
// a 4 MHz analyser: every message comes back with a right CRC, several only by the second reading.
TEST(RecordingImport, EdgeCaseTransmittersAt4MHz) {
    TempFolder folder;
    const int rounds = 3;
    const CaptureBuilder builder = testing::EdgeCaseNegotiation(rounds, 0.0);
    const std::vector<int32_t> edgeTimes = builder.EdgeTimes();
    SampledRecording sampled{4'000'000, edgeTimes.back(), {{"CC1", 0, testing::EdgesOfCapture(edgeTimes)}}};
    ASSERT_TRUE(testing::WriteSigrokSession(folder / "edges.sr", sampled));
    RecordingOpenResult opened = OpenRecording(folder / "edges.sr");
    ASSERT_TRUE(opened.Ok) << opened.Message;
    const std::vector<TPdPacket> packets = PacketsOf(opened.Parts);
    ASSERT_EQ(packets.size(), rounds * kEncodedNegotiation.size());
    size_t recovered = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
        const EncodedMessage& sent = kEncodedNegotiation[i % kEncodedNegotiation.size()];
        EXPECT_EQ(packets[i].Header, sent.Header) << i;
        EXPECT_EQ(packets[i].Crc, PdCrc32(sent)) << i;
        EXPECT_TRUE(packets[i].CrcOk) << i;
        recovered += packets[i].Recovered;
    }
    EXPECT_GT(recovered, 0u);
    EXPECT_LT(recovered, packets.size());
}

// Parts cut while the changes arrive in blocks are the parts cut from the whole channel: a busy
// line split at idle gaps, a line without idle gaps, and gaps too long for one interval record.
TEST(RecordingImport, CuttingAsTheChangesArriveGivesTheSameParts) {
    std::vector<int64_t> noIdleGaps;
    for (int64_t t = 5; noIdleGaps.size() < 450'000; t += 30) noIdleGaps.push_back(t);
    std::vector<int64_t> longGaps = {200'000'000, 200'000'100, 1'500'000'000, 1'500'000'050, 2'900'000'000};
    const std::vector<std::pair<std::string, std::vector<int64_t>>> lines = {
        {"busy", Encode(330).Line.EdgeTicks}, {"no idle gaps", noIdleGaps}, {"long gaps", longGaps}};
    for (const auto& [what, edges] : lines) {
        LogicChannel whole{"CC2", 1, edges, false};
        const int64_t endTick = edges.back() + 777;
        std::vector<RecordingPart> expected = RecordingToCaptures(whole, endTick, "x");
        ASSERT_GT(expected.size(), 1u) << what;
        for (size_t block : {size_t{1}, size_t{997}, size_t{65'536}}) {
            LogicChannel arriving{"CC2", 1, {}, false};
            RecordingPartCutter cutter(arriving);
            for (size_t at = 0; at < edges.size(); at += block) {
                size_t to = std::min(edges.size(), at + block);
                arriving.Changes.insert(arriving.Changes.end(),
                                        edges.begin() + static_cast<std::ptrdiff_t>(at),
                                        edges.begin() + static_cast<std::ptrdiff_t>(to));
                cutter.Advance(arriving.Changes);
            }
            std::vector<RecordingPart> parts = cutter.Finish(arriving.Changes, endTick, "x");
            ASSERT_EQ(parts.size(), expected.size()) << what << ", blocks of " << block;
            for (size_t i = 0; i < parts.size(); ++i) {
                EXPECT_EQ(parts[i].StartTick, expected[i].StartTick) << what << " part " << i;
                EXPECT_EQ(parts[i].Capture.RawData, expected[i].Capture.RawData) << what << " part " << i;
                EXPECT_EQ(0, std::memcmp(&parts[i].Capture.Header, &expected[i].Capture.Header,
                                         sizeof(TStoredCaptureHeader)));
            }
        }
    }
}

TEST(RecordingImport, SampleRatesAndTimescales) {
    EXPECT_EQ(ParseSampleRate("24 MHz"), 24'000'000u);
    EXPECT_EQ(ParseSampleRate("1.5MHz"), 1'500'000u);
    EXPECT_EQ(ParseSampleRate("250 kHz"), 250'000u);
    EXPECT_EQ(ParseSampleRate("12000000"), 12'000'000u);
    EXPECT_EQ(ParseSampleRate("1 GHz"), 1'000'000'000u);
    EXPECT_FALSE(ParseSampleRate("0"));
    EXPECT_FALSE(ParseSampleRate("fast"));
    EXPECT_FALSE(ParseSampleRate("5 mHz"));
    EXPECT_EQ(ParseVcdTimescale("1ns"), 1'000'000'000u);
    EXPECT_EQ(ParseVcdTimescale("100 ps"), 10'000'000'000u);
    EXPECT_EQ(ParseVcdTimescale("10us"), 100'000u);
    EXPECT_FALSE(ParseVcdTimescale("3ns"));
    EXPECT_FALSE(ParseVcdTimescale("1 parsec"));
}

TEST(RecordingImport, ChangeTimesRoundTheSameInLowestTerms) {
    // Rates whose ratio to the tick reduces differently, odd ones included, and units on both sides
    // of where the 64-bit path hands over to the exact one.
    for (uint64_t rate : {4'000'000ull, 12'000'000ull, 24'000'000ull, 50'000'000ull, 3'000'000'007ull,
                          10'000'000'000'000ull, 7ull}) {
        UnitsToTicks toTicks(rate);
        for (uint64_t units : {0ull, 1ull, 2ull, 5ull, 6ull, 7ull, 11ull, 12ull, 13ull, 71'999'999ull,
                               (1ull << 40) + 3, (1ull << 62) / 9, (1ull << 62), ~0ull}) {
            EXPECT_EQ(toTicks(units), RecordingUnitsToTicks(units, rate)) << rate << " Hz, " << units;
        }
        for (uint64_t units = 0; units < 100'000; units += 37) {
            ASSERT_EQ(toTicks(units), RecordingUnitsToTicks(units, rate)) << rate << " Hz, " << units;
        }
    }
}

// A session with the given metadata and chunk contents.
void WriteSession(const std::filesystem::path& path, const std::string& metadata,
                  const std::vector<std::pair<std::string, std::string>>& chunks) {
    std::vector<std::pair<std::string, std::string>> members = {{"version", "2"}, {"metadata", metadata}};
    members.insert(members.end(), chunks.begin(), chunks.end());
    ASSERT_TRUE(testing::WriteZip(path, members));
}

std::string Metadata(const std::string& rate, int unitSize, const std::string& probes = "probe1=CC1\n") {
    return "[device 1]\ncapturefile=logic-1\n" + (rate.empty() ? "" : "samplerate=" + rate + "\n") + probes +
           "unitsize=" + std::to_string(unitSize) + "\n";
}

// Bytes whose bit 0 is random: deflated, they do not shrink to nothing.
std::string NoiseSamples(size_t count) {
    std::string samples(count, '\0');
    uint32_t state = 12345;
    for (char& sample : samples) {
        state = state * 1103515245u + 12345u;
        sample = static_cast<char>(state >> 16 & 1);
    }
    return samples;
}

void FlipByteBeforeEnd(const std::filesystem::path& path, std::uintmax_t fromEnd) {
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(std::filesystem::file_size(path) - fromEnd));
    file.put('\x5A');
}

const std::string kVcdHead = "$timescale 1ns $end\n$var wire 1 ! CC1 $end\n$enddefinitions $end\n";

TEST(RecordingImport, BadRecordingsAreRefusedWithTheFileNamed) {
    TempFolder folder;
    const std::string samples(4096, '\x01');
    struct Case {
        std::string Name;
        std::function<void(const std::filesystem::path&)> Make;
        std::string Channel;
        std::string Problem;
    };
    const std::vector<Case> cases = {
        {"plain.sr", [](auto& p) { testing::WriteBytes(p, "just text"); }, "", "not a zip"},
        {"other.sr",
         [](auto& p) {
             ASSERT_TRUE(testing::WriteZip(p, {{"readme", "x"}}));
         },
         "", "no \"version\""},
        {"cut.sr",
         [&](auto& p) {
             WriteSession(p, Metadata("24 MHz", 2), {{"logic-1-1", samples + "x"}});
         },
         "", "unit size does not match"},
        {"zero.sr",
         [&](auto& p) {
             WriteSession(p, Metadata("0", 1), {{"logic-1-1", samples}});
         },
         "", "not a rate"},
        {"norate.sr",
         [&](auto& p) {
             WriteSession(p, Metadata("", 1), {{"logic-1-1", samples}});
         },
         "", "no sample rate"},
        {"slow.sr",
         [&](auto& p) {
             WriteSession(p, Metadata("1 MHz", 1), {{"logic-1-1", samples}});
         },
         "", "below 1.7 MHz: a BMC half bit and whole bit could no longer be told apart"},
        {"analog.sr",
         [&](auto& p) { WriteSession(p, "[device 1]\nsamplerate=1 MHz\ntotal analog=1\nanalog1=A0\n", {}); },
         "", "only analog"},
        {"probe.sr",
         [&](auto& p) {
             WriteSession(p, Metadata("24 MHz", 1), {{"logic-1-1", samples}});
         },
         "VBUS", "no channel named \"VBUS\""},
        {"nodata.sr", [&](auto& p) { WriteSession(p, Metadata("24 MHz", 1), {}); }, "", "no logic data"},
        {"scale.vcd",
         [](auto& p) { testing::WriteBytes(p, "$timescale 1 light-year $end\n$enddefinitions $end\n"); }, "",
         "timescale"},
        {"wide.vcd",
         [](auto& p) {
             testing::WriteBytes(
                 p, "$timescale 1ns $end\n$var wire 4 ! bus $end\n$enddefinitions $end\n#0\nb0 !\n");
         },
         "bus", "4 bits wide"},
        {"text.vcd", [](auto& p) { testing::WriteBytes(p, "hello\n"); }, "", "$enddefinitions"},
        {"bigmeta.sr",
         [&](auto& p) {
             WriteSession(p, Metadata("24 MHz", 1) + "; " + std::string(2 << 20, 'x') + "\n",
                          {{"logic-1-1", samples}});
         },
         "", "\"metadata\" member is too large"},
        {"gap.sr",
         [&](auto& p) {
             WriteSession(p, Metadata("24 MHz", 1), {{"logic-1-1", samples}, {"logic-1-3", samples}});
         },
         "", "\"logic-1-2\" is missing"},
        {"damaged.sr",
         [&](auto& p) {
             WriteSession(p, Metadata("24 MHz", 1), {{"logic-1-1", NoiseSamples(1 << 16)}});
             FlipByteBeforeEnd(p, 2000);
         },
         "", "damaged"},
        {"token.vcd",
         [](auto& p) { testing::WriteBytes(p, kVcdHead + "#" + std::string(100'000, '7') + "x\n"); }, "",
         "longer than 4096 bytes"},
        {"stamp.vcd",
         [](auto& p) { testing::WriteBytes(p, kVcdHead + "#12" + std::string(3'000, 'q') + "\n"); }, "",
         "time stamp \"#12qqq"},
    };
    for (const Case& c : cases) {
        std::filesystem::path path = folder / c.Name;
        c.Make(path);
        RecordingOpenResult opened = OpenRecording(path, c.Channel);
        EXPECT_FALSE(opened.Ok) << c.Name;
        EXPECT_NE(opened.Message.find(path.string()), std::string::npos) << opened.Message;
        EXPECT_NE(opened.Message.find(c.Problem), std::string::npos) << c.Name << ": " << opened.Message;
        // A message quotes at most a short start of what it could not read.
        EXPECT_LT(opened.Message.size(), path.string().size() + 160) << c.Name;
    }
}

TEST(RecordingImport, FifoIsNotOpened) {
    TempFolder folder;
    std::filesystem::path path = folder / "pipe.sr";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    RecordingOpenResult opened = OpenRecording(path);
    EXPECT_FALSE(opened.Ok);
    EXPECT_NE(opened.Message.find("not a regular file"), std::string::npos);
}

// A line changing every `period` ticks from 5 to `end`: busy, and never a PD message.
std::vector<int64_t> BusyEdges(int64_t period, int64_t end) {
    std::vector<int64_t> edges;
    for (int64_t t = 5; t < end; t += period) edges.push_back(t);
    return edges;
}

// Hands the lines' edges to the picker in blocks of `block` ticks, as a reader does after each block
// it read. Returns the number of the block after which the picker asked for no more (0: it never
// did); dropped[k] is the block after which line k was first marked dropped.
size_t FeedInBlocks(ChannelPicker& picker, std::vector<LogicChannel>& channels,
                    const std::vector<std::vector<int64_t>>& edges, int64_t block, int64_t end,
                    std::vector<size_t>& dropped) {
    std::vector<size_t> next(edges.size());
    dropped.assign(edges.size(), 0);
    for (size_t n = 1; int64_t{static_cast<int64_t>(n - 1)} * block < end; ++n) {
        const int64_t until = static_cast<int64_t>(n) * block;
        for (size_t k = 0; k < edges.size(); ++k) {
            for (; next[k] < edges[k].size() && edges[k][next[k]] < until; ++next[k]) {
                if (!channels[k].Dropped) channels[k].Changes.push_back(edges[k][next[k]]);
            }
        }
        const bool more = picker.Take(channels);
        for (size_t k = 0; k < edges.size(); ++k) {
            if (channels[k].Dropped && dropped[k] == 0) dropped[k] = n;
        }
        if (!more) return n;
    }
    return 0;
}

// Only the changes of a channel that can still be taken are kept: a busy line without messages is
// dropped once its first capture is cut, a line after the carrying one as soon as that is known.
TEST(RecordingImport, PickerKeepsOnlyTheChannelsThatCanStillBeTaken) {
    EncodedLine encoded = Encode(330);
    const int64_t end = encoded.DurationTicks;
    const std::vector<std::vector<int64_t>> edges = {BusyEdges(30, end), encoded.Line.EdgeTicks,
                                                     BusyEdges(40, end)};
    std::vector<LogicChannel> channels = {
        {"D0", 0, {}, false, false}, {"CC1", 1, {}, false, false}, {"D2", 0, {}, false, false}};
    ChannelPicker picker("rec");
    std::vector<size_t> dropped;
    const int64_t block = 100'000;
    EXPECT_EQ(FeedInBlocks(picker, channels, edges, block, end, dropped), 0u);
    const size_t blocks = static_cast<size_t>((end + block - 1) / block);
    EXPECT_GT(dropped[0], 0u);
    EXPECT_LT(dropped[0], blocks / 2);
    EXPECT_EQ(dropped[1], 0u);
    EXPECT_GT(dropped[2], 0u);
    EXPECT_LT(dropped[2], blocks / 2);
    EXPECT_TRUE(channels[0].Changes.empty() && channels[2].Changes.empty());
    PickedChannel picked = picker.Finish(channels, end);
    EXPECT_EQ(picked.Name, "CC1");
    EXPECT_TRUE(picked.Notice.empty());
    ExpectSameMessages(PacketsOf(picked.Parts), encoded.Packets);
}

TEST(RecordingImport, PickerStopsTheReadingWhenNoChannelCarriesMessages) {
    const int64_t end = 100'000'000;
    const std::vector<std::vector<int64_t>> edges = {BusyEdges(30, end), BusyEdges(45, end),
                                                     BusyEdges(50, end)};
    std::vector<LogicChannel> channels = {
        {"D0", 0, {}, false, false}, {"D1", 0, {}, false, false}, {"D2", 0, {}, false, false}};
    ChannelPicker picker("rec");
    std::vector<size_t> dropped;
    const size_t stoppedAt = FeedInBlocks(picker, channels, edges, 100'000, end, dropped);
    EXPECT_GT(stoppedAt, 0u);
    EXPECT_LT(stoppedAt, 200u);  // of 1,000 blocks
    EXPECT_TRUE(picker.Finish(channels, end).Parts.empty());
}

// A channel busier than a channel may be keeps its first changes, and the result says it was cut.
TEST(RecordingImport, PickerCutsABusyChannelAndSaysSo) {
    EncodedLine encoded = Encode(330);
    std::vector<LogicChannel> channels = {{"CC1", 1, {}, false, false}};
    ChannelPicker picker("rec", 250'000);
    std::vector<size_t> dropped;
    EXPECT_GT(
        FeedInBlocks(picker, channels, {encoded.Line.EdgeTicks}, 100'000, encoded.DurationTicks, dropped),
        0u);
    PickedChannel picked = picker.Finish(channels, encoded.DurationTicks);
    EXPECT_NE(picked.Notice.find("\"CC1\" changes more than 250000 times; only its first"), std::string::npos)
        << picked.Notice;
    std::vector<TPdPacket> packets = PacketsOf(picked.Parts);
    // 250,000 of about 790,000 edges.
    EXPECT_GT(packets.size(), encoded.Packets.size() / 4);
    EXPECT_LT(packets.size(), encoded.Packets.size() / 2);
    const RecordingPart& last = picked.Parts.back();
    EXPECT_LE(last.StartTick + BuildCaptureRecord(last.Capture).Duration(), encoded.Line.EdgeTicks[250'000]);
}

// Samples of every unit size, fed in pieces that split units anywhere, give each watched probe the
// changes a sample-by-sample comparison finds; other probes' bits changing in between change nothing.
// The same samples in a session's members, looked through side by side and joined, give the same.
TEST(RecordingImport, ChangesOfEveryUnitSizeFedInAnyPieces) {
    std::mt19937 random(5);
    for (int unitSize : {1, 2, 3, 4, 8}) {
        const int bits = unitSize * 8;
        const std::vector<SigrokProbe> probes = {{0, "first"}, {bits / 2 + 1, "middle"}, {bits - 1, "last"}};
        const size_t units = 20'000;
        std::vector<uint8_t> samples(units * static_cast<size_t>(unitSize));
        std::vector<uint8_t> unit(static_cast<size_t>(unitSize));
        for (size_t u = 0; u < units; ++u) {
            // Runs of equal watched bits, broken up by changes of any bit.
            if (random() % 40 == 0)
                unit[random() % unit.size()] ^= static_cast<uint8_t>(1u << (random() % 8));
            if (random() % 50 == 0) unit[0] ^= 1;
            std::memcpy(samples.data() + u * unit.size(), unit.data(), unit.size());
        }
        auto level = [&](size_t u, int bit) {
            return samples[u * static_cast<size_t>(unitSize) + static_cast<size_t>(bit / 8)] >> (bit % 8) & 1;
        };
        auto expectFound = [&](const std::vector<LogicChannel>& channels, const std::string& how) {
            ASSERT_EQ(channels.size(), probes.size());
            for (size_t k = 0; k < probes.size(); ++k) {
                std::vector<int64_t> expected;
                for (size_t u = 1; u < units; ++u) {
                    if (level(u, probes[k].Bit) != level(u - 1, probes[k].Bit))
                        expected.push_back(RecordingUnitsToTicks(u, 4'000'000));
                }
                EXPECT_EQ(channels[k].InitialLevel, level(0, probes[k].Bit));
                EXPECT_EQ(channels[k].Changes, expected)
                    << unitSize << " bytes, " << how << ", " << probes[k].Name;
            }
        };
        for (size_t piece : {size_t{1}, size_t{7}, size_t{33}, size_t{4096}}) {
            SampleChangeCollector collector(unitSize, probes, 4'000'000);
            for (size_t at = 0; at < samples.size(); at += piece) {
                collector.Feed(std::span(samples).subspan(at, std::min(piece, samples.size() - at)));
            }
            ASSERT_TRUE(collector.WholeUnits());
            EXPECT_EQ(collector.SampleCount(), units);
            expectFound(collector.TakeChannels(), "pieces of " + std::to_string(piece));
        }
        // Members of one unit, of none, and of many, so that changes fall on the seams.
        std::string metadata;
        for (const SigrokProbe& probe : probes)
            metadata += "probe" + std::to_string(probe.Bit + 1) + "=" + probe.Name + "\n";
        std::vector<std::pair<std::string, std::string>> members;
        const auto* bytes = reinterpret_cast<const char*>(samples.data());
        size_t from = 0, n = 1;
        for (size_t to :
             {size_t{1}, size_t{1}, size_t{2}, size_t{3001}, size_t{9000}, size_t{12345}, units}) {
            const size_t at = from * static_cast<size_t>(unitSize);
            members.emplace_back("logic-1-" + std::to_string(n++),
                                 std::string(bytes + at, (to - from) * static_cast<size_t>(unitSize)));
            from = to;
        }
        TempFolder folder;
        WriteSession(folder / "units.sr", Metadata("4 MHz", unitSize, metadata), members);
        RecordingReadResult read = ReadSigrokSession(folder / "units.sr");
        ASSERT_TRUE(read.Ok) << read.Message;
        EXPECT_EQ(read.Recording.EndTick, RecordingUnitsToTicks(units, 4'000'000));
        expectFound(read.Recording.Channels, "in members");
    }
}

// The end-to-end cut: a session whose named line changes on every sample, more often than a
// channel keeps, opens with its start and a notice instead of being refused.
TEST(RecordingImport, ChannelBusierThanAChannelKeepsOpensItsStart) {
    TempFolder folder;
    std::string samples(kMaxChannelChanges + 1'000'000, '\0');
    for (size_t i = 1; i < samples.size(); i += 2) samples[i] = '\x01';
    WriteSession(folder / "busy.sr", Metadata("24 MHz", 1), {{"logic-1-1", samples}});
    RecordingOpenResult opened = OpenRecording(folder / "busy.sr", "CC1");
    ASSERT_TRUE(opened.Ok) << opened.Message;
    EXPECT_NE(opened.Notice.find("busy.sr: the channel \"CC1\" changes more than"), std::string::npos)
        << opened.Notice;
}

// A session of 64 lines all changing on every sample: the reading stops once every line showed it
// carries no message, long before the session's end.
TEST(RecordingImport, SixtyFourBusyLinesAreDroppedEarly) {
    TempFolder folder;
    const size_t units = 2'000'000;
    std::string samples(units * 8, '\0');
    for (size_t i = 1; i < units; i += 2) std::memset(samples.data() + i * 8, 0xFF, 8);
    std::string probes;
    for (int p = 1; p <= 64; ++p) probes += "probe" + std::to_string(p) + "=D" + std::to_string(p - 1) + "\n";
    std::vector<std::pair<std::string, std::string>> chunks;
    for (size_t at = 0, n = 1; at < samples.size(); at += 4 << 20, ++n) {
        chunks.emplace_back("logic-1-" + std::to_string(n), samples.substr(at, 4 << 20));
    }
    WriteSession(folder / "busy64.sr", Metadata("24 MHz", 8, probes), chunks);
    ChannelPicker picker("busy64");
    RecordingReadResult read =
        ReadSigrokSession(folder / "busy64.sr", {},
                          [&picker](std::vector<LogicChannel>& channels) { return picker.Take(channels); });
    ASSERT_TRUE(read.Ok) << read.Message;
    EXPECT_LT(read.Recording.EndTick, RecordingUnitsToTicks(units, 24'000'000) / 4);
    for (const LogicChannel& channel : read.Recording.Channels) EXPECT_TRUE(channel.Dropped) << channel.Name;
    RecordingOpenResult opened = OpenRecording(folder / "busy64.sr");
    EXPECT_NE(opened.Message.find("no channel carries USB PD messages"), std::string::npos) << opened.Message;
}

// A dump is read a block at a time: the changes arrive in pieces and a dropped signal stops
// collecting, so the reading of a dump of busy signals stops early too.
TEST(RecordingImport, DumpIsReadAsAStream) {
    const int64_t end = 30'000'000;
    SampledRecording sampled{24'000'000, end, {{"D0", 0, BusyEdges(30, end)}, {"D1", 1, BusyEdges(40, end)}}};
    const std::string text = testing::VcdText(sampled);
    ChannelPicker picker("dump");
    size_t calls = 0;
    RecordingReadResult read = ParseVcd(text, {}, [&](std::vector<LogicChannel>& channels) {
        ++calls;
        return picker.Take(channels);
    });
    ASSERT_TRUE(read.Ok) << read.Message;
    EXPECT_GT(calls, 1u);
    EXPECT_LT(read.Recording.EndTick, end / 2);
    EXPECT_TRUE(read.Recording.Channels[0].Dropped && read.Recording.Channels[1].Dropped);
}
}  // namespace
}  // namespace tq
