// Arbitrary bytes as a capture's RawData: expansion into edge times and VBUS samples, then the
// whole decoder (with the message catalogue's names and notes) on what came out.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "capture/capture_record.h"
#include "pd/decoder.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> raw(data, std::min(size, static_cast<size_t>(tq::kMaxRawLength)));
    std::vector<int32_t> edges;
    std::vector<uint16_t> vbus;
    tq::ExpandRawData(raw, edges, vbus);
    Require(!edges.empty() && edges.size() <= static_cast<size_t>(tq::kMaxEdgeTimes) && edges[0] == 0);
    Require(vbus.size() <= static_cast<size_t>(tq::kMaxVbusSamples));

    tq::TDecodeLists lists;
    tq::DecodeCapture(edges, lists);
    Require(lists.Bits.size() < edges.size() || edges.size() == 1);
    for (const tq::TWaveSegment& symbol : lists.Symbols) Require(symbol.Value >= -25 && symbol.Value <= 15);
    for (const tq::TPdPacket& packet : lists.Packets) {
        Require(packet.SopKind >= tq::kSop && packet.SopKind <= tq::kCableReset);
        Require(packet.IsReset() ? packet.SopName.empty() : !packet.SopName.empty());
    }
    return 0;
}
