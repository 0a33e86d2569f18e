// The generated dissector over malformed packets, read by tshark: every one is marked malformed and
// says what is wrong (a packet too short for the pseudo-header still shows the protocol), and the
// packets the program writes are not. A damaged frame says in its Info column and its protocol line what
// was read and why the reading stopped, and is marked like a malformed packet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "capture/capture_record.h"
#include "interchange/pcapng_export.h"
#include "interchange/recording_file.h"
#include "interchange/wireshark_dissector.h"
#include "tests/engine/temp_folder.h"

namespace tq {
namespace {

using testing::TempFolder;
using Bytes = std::vector<uint8_t>;

// Runs the command through the shell with its standard error dropped and returns everything it
// printed; if popen fails the pipe is null, the loop is skipped and the result is empty, and the
// unique_ptr's deleter calls pclose when the function returns.
std::string Output(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    size_t got = 0;
    while (pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
    return out;
}

// Writes little-endian, low byte first: 0x1234 goes out as 0x34, 0x12.
void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
// Low half first, so 0x1A2B3C4D is written as 4D 3C 2B 1A, the byte-order magic pcapng readers
// expect.
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
// A pcapng block is type, total length, body padded to a multiple of 4, then the total length
// again; the 12 counts the type and both length words, so a 5-byte body pads to 8 and both lengths
// are 20.
void Block(std::string& out, uint32_t type, const std::string& body) {
    std::string padded = body;
    while (padded.size() % 4 != 0) padded += '\0';
    Put32(out, type);
    Put32(out, static_cast<uint32_t>(padded.size() + 12));
    out += padded;
    Put32(out, static_cast<uint32_t>(padded.size() + 12));
}

// A plain pcapng file of USER0 packets, written here on its own so that any bytes can go in.
std::string User0Pcapng(const std::vector<Bytes>& packets) {
    std::string out, body;
    // Section header body: byte-order magic, version 1.0, and a section length of all ones,
    // meaning the length is not given.
    Put32(body, 0x1A2B3C4D);
    Put16(body, 1);
    Put16(body, 0);
    Put32(body, 0xFFFFFFFF);
    Put32(body, 0xFFFFFFFF);
    Block(out, 0x0A0D0D0A, body);
    body.clear();
    // Interface description body: link type, a reserved zero, and snap length 0, which pcapng
    // reads as no limit.
    Put16(body, kLinkTypeUser0);
    Put16(body, 0);
    Put32(body, 0);
    Block(out, 1, body);
    for (const Bytes& packet : packets) {
        body.clear();
        // Enhanced packet body: interface 0, timestamp high and low words 0, then captured and
        // original length, both the full packet size.
        Put32(body, 0);
        Put32(body, 0);
        Put32(body, 0);
        Put32(body, static_cast<uint32_t>(packet.size()));
        Put32(body, static_cast<uint32_t>(packet.size()));
        body.append(packet.begin(), packet.end());
        Block(out, 6, body);
    }
    return out;
}

// Pseudo-header (SOP kind sop, CRC ok), then the message header and the words after it.
Bytes Packet(uint8_t sop, uint16_t header, const std::vector<uint16_t>& halfWords) {
    // Eight-byte pseudo-header (version, SOP kind, CRC-ok flag, five zero bytes), then the 16-bit
    // message header and each half-word little-endian; a 32-bit object is passed as two
    // half-words, low first, so {0x912C, 0x0801} is object 0x0801912C.
    Bytes bytes = {kPdPseudoHeaderVersion, sop, kPdFlagCrcOk, 0, 0, 0, 0, 0};
    bytes.push_back(static_cast<uint8_t>(header));
    bytes.push_back(static_cast<uint8_t>(header >> 8));
    for (uint16_t half : halfWords) {
        bytes.push_back(static_cast<uint8_t>(half));
        bytes.push_back(static_cast<uint8_t>(half >> 8));
    }
    return bytes;
}

TEST(DissectorMalformed, EveryMalformedPacketIsMarkedAndTheWellFormedAreNot) {
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) GTEST_SKIP() << "tshark is not installed";
    struct Case {
        std::string What;
        Bytes Packet;
        bool Malformed;
    };
    std::vector<Case> cases;
    // Fourteen bytes: pseudo-header 8, header 2 and the last two half-words 4; every shorter cut
    // below stops inside one of these and must be marked malformed.
    const Bytes goodCrc = Packet(0, 0x0041, {0x1111, 0x2222});  // GoodCRC and its CRC
    for (size_t n = 0; n < 8; ++n)
        cases.push_back({std::to_string(n) + " bytes", Bytes(goodCrc.begin(), goodCrc.begin() + n), true});
    for (size_t n = 8; n < 14; ++n)
        cases.push_back({std::to_string(n) + " bytes", Bytes(goodCrc.begin(), goodCrc.begin() + n), true});
    // USB PD header bits 12 to 14 give the object count, 7 here and 1 in the next case, while four
    // half-words of objects follow the header before the last two.
    cases.push_back({"object count 7 with 2 objects", Packet(0, 0x7161, {1, 2, 3, 4, 0xC, 0xC}), true});
    cases.push_back({"object count 1 with 2 objects", Packet(0, 0x1161, {1, 2, 3, 4, 0xC, 0xC}), true});
    // 0x9171 sets the extended bit with one object; the first half-word is the extended header,
    // whose low 9 bits are Data Size, so 511 or an unchunked 30 cannot fit the 2 data bytes that
    // follow.
    cases.push_back({"Data Size 511 in 2 bytes", Packet(0, 0x9171, {0x01FF, 0, 0xC, 0xC}), true});
    cases.push_back({"Data Size 30 unchunked in 2 bytes", Packet(0, 0x9171, {30, 0, 0xC, 0xC}), true});
    // Bit 15 marks a chunk and bits 11 to 14 hold its number; chunk 1 of a 30-byte block is
    // expected well-formed below, chunk 15 is not.
    cases.push_back({"chunk 15 of 30 bytes", Packet(0, 0x9171, {0x8000 | 15 << 11 | 30, 0, 0xC, 0xC}), true});
    cases.push_back({"SOP kind 255", Packet(255, 0x0041, {0x1111, 0x2222}), true});
    cases.push_back({"SOP kind 7", Packet(7, 0x0041, {0x1111, 0x2222}), true});
    cases.push_back({"GoodCRC", goodCrc, false});
    // A Hard Reset (SOP kind 5) is only the pseudo-header with no flags and is expected
    // well-formed.
    cases.push_back({"Hard Reset", Bytes{kPdPseudoHeaderVersion, 5, 0, 0, 0, 0, 0, 0}, false});
    cases.push_back(
        {"Source_Capabilities with 1 object", Packet(0, 0x1161, {0x912C, 0x0801, 0xC, 0xC}), false});
    cases.push_back({"chunk 1 of 30 bytes", Packet(0, 0x9171, {0x8000 | 1 << 11 | 30, 0, 0xC, 0xC}), false});
    // Adds bit 0x400 with Data Size 0, a chunk request, which must not be marked.
    cases.push_back(
        {"request for chunk 1", Packet(0, 0x9171, {0x8000 | 1 << 11 | 0x400, 0, 0xC, 0xC}), false});

    TempFolder folder;
    testing::WriteBytes(folder / "d.lua", WiresharkDissectorLua());
    std::vector<Bytes> packets;
    // Packets go out in case order, so row i is the frame of cases[i].
    for (const Case& c : cases) packets.push_back(c.Packet);
    testing::WriteBytes(folder / "m.pcapng", User0Pcapng(packets));
    const std::string out = Output(
        "tshark -X lua_script:'" + (folder / "d.lua").string() + "' -r '" + (folder / "m.pcapng").string() +
        "' -T fields -E separator='|' -e frame.number -e frame.protocols -e _ws.expert.message");
    std::istringstream lines(out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    // One output line per frame, empty packets included, so a count mismatch means the rows no
    // longer line up with the cases.
    ASSERT_EQ(rows.size(), cases.size()) << out;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].What + ": " + rows[i]);
        // The expert message is the last field of the '|'-separated row; an empty one means tshark
        // raised no expert item.
        const std::string expert = rows[i].substr(rows[i].rfind('|') + 1);
        // The protocol is shown (an empty frame has no protocol column at all).
        if (!cases[i].Packet.empty()) {
            EXPECT_NE(rows[i].find("usbpd"), std::string::npos);
        }
        // Any expert message counts as marked, and the well-formed cases must have none.
        EXPECT_EQ(!expert.empty(), cases[i].Malformed);
    }
    // The same through a display filter, as a user looks for them.
    const std::string marked = Output("tshark -X lua_script:'" + (folder / "d.lua").string() + "' -r '" +
                                      (folder / "m.pcapng").string() +
                                      "' -Y '_ws.malformed || _ws.expert' -T fields -e frame.number");
    size_t malformed = 0;
    for (const Case& c : cases) malformed += c.Malformed ? 1 : 0;
    // With -T fields and one field, each selected frame prints one line, so newlines count the
    // marked frames.
    EXPECT_EQ(static_cast<size_t>(std::count(marked.begin(), marked.end(), '\n')), malformed) << marked;
}

// A damaged frame's packet: pseudo-header with the damaged flag, what was read, the header if read.
Bytes DamagedPacket(uint8_t sop, uint16_t symbols, uint8_t stop, std::optional<uint16_t> header) {
    // Pseudo-header with the damaged flag instead of CRC-ok, then the symbol count little-endian,
    // a byte 1, the stop reason and, if given, the header; the cases below show stop 1 to 4 read
    // as invalid header symbol, invalid data symbol, broken-off transmission and wrong CRC.
    Bytes bytes = {kPdPseudoHeaderVersion, sop, kPdFlagDamaged, 0, 0, 0, 0, 0};
    bytes.insert(bytes.end(), {static_cast<uint8_t>(symbols), static_cast<uint8_t>(symbols >> 8), 1, stop});
    if (header)
        bytes.insert(bytes.end(), {static_cast<uint8_t>(*header), static_cast<uint8_t>(*header >> 8)});
    return bytes;
}

// getline yields no empty last line for the trailing newline tshark prints.
std::vector<std::string> Lines(const std::string& text) {
    std::istringstream lines(text);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    return rows;
}

TEST(DissectorDamaged, InfoAndProtocolLineSayWhatWasReadAndWhyTheReadingStopped) {
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) GTEST_SKIP() << "tshark is not installed";
    TempFolder folder;
    testing::WriteBytes(folder / "d.lua", WiresharkDissectorLua());
    const std::string tshark = "tshark -X lua_script:'" + (folder / "d.lua").string() + "' -r ";
    const std::string info = "Damaged frame: SOP, header 0x268F, 10 symbols, the transmission broke off";

    // The interposer recording's collided frame, as the program exports it.
    RecordingOpenResult opened =
        OpenRecording(std::filesystem::path(TQ740_SOURCE_DIR) / "captures/interposer-2m4.sr");
    ASSERT_TRUE(opened.Ok) << opened.Message;
    // Only the first part of the opened recording is exported; the filter below expects exactly
    // one damaged frame in it.
    testing::WriteBytes(folder / "r.pcapng", CapturePcapng(BuildCaptureRecord(opened.Parts[0].Capture)));
    const std::vector<std::string> damaged =
        Lines(Output(tshark + "'" + (folder / "r.pcapng").string() +
                     "' -Y 'usbpd.damaged && _ws.expert.group == \"Malformed\"' -T fields -e _ws.col.Info"));
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0], info);
    const std::string tree = Output(tshark + "'" + (folder / "r.pcapng").string() + "' -Y usbpd.damaged -V");
    // The verbose tree must repeat the Info text on the protocol line after the protocol name.
    EXPECT_NE(tree.find("USB Power Delivery, " + info), std::string::npos) << tree;
    EXPECT_NE(tree.find("Symbols read: 10"), std::string::npos) << tree;

    // Every way a reading stops, with and without the header read.
    struct Case {
        Bytes Packet;
        std::string Info;
    };
    const std::vector<Case> cases = {
        {DamagedPacket(0, 5, 1, std::nullopt), "Damaged frame: SOP, 5 symbols, a header symbol is invalid"},
        {DamagedPacket(1, 12, 2, 0x1161),
         "Damaged frame: SOP', header 0x1161, 12 symbols, a data symbol is invalid"},
        {DamagedPacket(0, 7, 3, 0x0041),
         "Damaged frame: SOP, header 0x0041, 7 symbols, the transmission broke off"},
        {DamagedPacket(0, 34, 4, 0x1161), "Damaged frame: SOP, header 0x1161, 34 symbols, the CRC is wrong"},
        {Bytes{kPdPseudoHeaderVersion, 2, kPdFlagDamaged, 0, 0, 0, 0, 0}, "Damaged frame: SOP''"},
    };
    std::vector<Bytes> packets;
    for (const Case& c : cases) packets.push_back(c.Packet);
    testing::WriteBytes(folder / "d.pcapng", User0Pcapng(packets));
    const std::vector<std::string> rows =
        Lines(Output(tshark + "'" + (folder / "d.pcapng").string() + "' -T fields -e _ws.col.Info"));
    // One Info line per frame, in the order the cases were written.
    ASSERT_EQ(rows.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(rows[i], cases[i].Info) << i;
}

}  // namespace
}  // namespace tq
