// The generated dissector over malformed packets, read by tshark: every one is marked malformed and
// says what is wrong (a packet too short for the pseudo-header still shows the protocol), and the
// packets the program writes are not.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "interchange/pcapng_export.h"
#include "interchange/wireshark_dissector.h"
#include "tests/engine/temp_folder.h"

namespace tq {
namespace {

using testing::TempFolder;
using Bytes = std::vector<uint8_t>;

std::string Output(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    size_t got = 0;
    while (pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
    return out;
}

void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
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
    Put32(body, 0x1A2B3C4D);
    Put16(body, 1);
    Put16(body, 0);
    Put32(body, 0xFFFFFFFF);
    Put32(body, 0xFFFFFFFF);
    Block(out, 0x0A0D0D0A, body);
    body.clear();
    Put16(body, kLinkTypeUser0);
    Put16(body, 0);
    Put32(body, 0);
    Block(out, 1, body);
    for (const Bytes& packet : packets) {
        body.clear();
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
    const Bytes goodCrc = Packet(0, 0x0041, {0x1111, 0x2222});  // GoodCRC and its CRC
    for (size_t n = 0; n < 8; ++n)
        cases.push_back({std::to_string(n) + " bytes", Bytes(goodCrc.begin(), goodCrc.begin() + n), true});
    for (size_t n = 8; n < 14; ++n)
        cases.push_back({std::to_string(n) + " bytes", Bytes(goodCrc.begin(), goodCrc.begin() + n), true});
    cases.push_back({"object count 7 with 2 objects", Packet(0, 0x7161, {1, 2, 3, 4, 0xC, 0xC}), true});
    cases.push_back({"object count 1 with 2 objects", Packet(0, 0x1161, {1, 2, 3, 4, 0xC, 0xC}), true});
    cases.push_back({"Data Size 511 in 2 bytes", Packet(0, 0x9171, {0x01FF, 0, 0xC, 0xC}), true});
    cases.push_back({"Data Size 30 unchunked in 2 bytes", Packet(0, 0x9171, {30, 0, 0xC, 0xC}), true});
    cases.push_back({"chunk 15 of 30 bytes", Packet(0, 0x9171, {0x8000 | 15 << 11 | 30, 0, 0xC, 0xC}), true});
    cases.push_back({"SOP kind 255", Packet(255, 0x0041, {0x1111, 0x2222}), true});
    cases.push_back({"SOP kind 7", Packet(7, 0x0041, {0x1111, 0x2222}), true});
    cases.push_back({"GoodCRC", goodCrc, false});
    cases.push_back({"Hard Reset", Bytes{kPdPseudoHeaderVersion, 5, 0, 0, 0, 0, 0, 0}, false});
    cases.push_back(
        {"Source_Capabilities with 1 object", Packet(0, 0x1161, {0x912C, 0x0801, 0xC, 0xC}), false});
    cases.push_back({"chunk 1 of 30 bytes", Packet(0, 0x9171, {0x8000 | 1 << 11 | 30, 0, 0xC, 0xC}), false});
    cases.push_back(
        {"request for chunk 1", Packet(0, 0x9171, {0x8000 | 1 << 11 | 0x400, 0, 0xC, 0xC}), false});

    TempFolder folder;
    testing::WriteBytes(folder / "d.lua", WiresharkDissectorLua());
    std::vector<Bytes> packets;
    for (const Case& c : cases) packets.push_back(c.Packet);
    testing::WriteBytes(folder / "m.pcapng", User0Pcapng(packets));
    const std::string out = Output(
        "tshark -X lua_script:'" + (folder / "d.lua").string() + "' -r '" + (folder / "m.pcapng").string() +
        "' -T fields -E separator='|' -e frame.number -e frame.protocols -e _ws.expert.message");
    std::istringstream lines(out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);) rows.push_back(line);
    ASSERT_EQ(rows.size(), cases.size()) << out;
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].What + ": " + rows[i]);
        const std::string expert = rows[i].substr(rows[i].rfind('|') + 1);
        // The protocol is shown (an empty frame has no protocol column at all).
        if (!cases[i].Packet.empty()) {
            EXPECT_NE(rows[i].find("usbpd"), std::string::npos);
        }
        EXPECT_EQ(!expert.empty(), cases[i].Malformed);
    }
    // The same through a display filter, as a user looks for them.
    const std::string marked = Output("tshark -X lua_script:'" + (folder / "d.lua").string() + "' -r '" +
                                      (folder / "m.pcapng").string() +
                                      "' -Y '_ws.malformed || _ws.expert' -T fields -e frame.number");
    size_t malformed = 0;
    for (const Case& c : cases) malformed += c.Malformed ? 1 : 0;
    EXPECT_EQ(static_cast<size_t>(std::count(marked.begin(), marked.end(), '\n')), malformed) << marked;
}

}  // namespace
}  // namespace tq
