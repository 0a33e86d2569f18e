// Arbitrary bytes as a list of packets (SOP kind, header, seven objects each) through the full
// decode: chunk reassembly, request matching and every object table on whatever headers come; then
// the capture's analysis and the checker (alternate modes included) over the same packets.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "checker/checker.h"
#include "pd/capture_analysis.h"
#include "pd/pd_full_decode.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

constexpr size_t kPacketBytes = 1 + 2 + 7 * 4;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<tq::TPdPacket> packets;
    for (size_t at = 0; at + kPacketBytes <= size && packets.size() < 256; at += kPacketBytes) {
        tq::TPdPacket packet;
        packet.SopKind = data[at] % 7;
        packet.StartTick = int32_t(packets.size()) * 20000;
        packet.EndTick = packet.StartTick + 10000;
        packet.SetHeader(uint16_t(data[at + 1] | data[at + 2] << 8));
        for (size_t i = 0; i < 7; ++i) {
            const uint8_t* word = data + at + 3 + 4 * i;
            packet.Objects[i] = word[0] | word[1] << 8 | word[2] << 16 | uint32_t(word[3]) << 24;
        }
        packets.push_back(packet);
    }
    const std::vector<tq::TPdDecode> decodes = tq::DecodeAllPackets(packets);
    Require(decodes.size() == packets.size());
    for (size_t i = 0; i < decodes.size(); ++i) {
        const tq::TPdDecode& d = decodes[i];
        Require(!d.Message.empty());
        Require(!d.Complete || d.Extended);
        // A data block holds at most 511 bytes (nine bits of Data Size).
        Require(d.Objects.size() <= 128);
        Require(d.Extended || d.Objects.size() == size_t(packets[i].ObjectCount()));
        Require(!tq::PdDecodeText(d).empty());
    }
    tq::TDecodeLists lists;
    lists.Packets = packets;
    const int32_t end = int32_t(packets.size() + 1) * 20000;
    const tq::TCaptureAnalysis analysis = tq::AnalyseCapture(lists.Packets, end);
    const tq::TCheckReport report = tq::CheckCapture(lists, analysis, {}, end, 2);
    Require(!report.Verdict.empty() || packets.empty());
    Require(!report.AltMode || !report.AltMode->Verdict.empty());
    return 0;
}
