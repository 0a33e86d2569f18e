#include "sim/device_framing.h"

#include <algorithm>

namespace tq::sim {
namespace {

constexpr size_t kBodySize = 64;
constexpr size_t kFirstPayloadOffset = 10;
constexpr size_t kFirstPayloadBytes = kReportSize - kFirstPayloadOffset;  // 55
constexpr std::array<uint8_t, 4> kCommandMagic = {0xAA, 0xAA, 0x55, 0x55};
constexpr std::array<uint8_t, 8> kReplyMagic = {0xAA, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55};

uint32_t U32(std::span<const uint8_t> b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t ByteSum(std::span<const uint8_t> bytes) {
    uint32_t sum = 0;
    for (uint8_t b : bytes) sum += b;
    return sum;
}

}  // namespace

void CommandParser::Reset() {
    Receiving = false;
    Length = 0;
    Pending = HostCommand{};
}

std::optional<HostCommand> CommandParser::Feed(std::span<const uint8_t> report) {
    if (report.size() < kReportSize) return std::nullopt;
    if (!Receiving) {
        if (!std::equal(kCommandMagic.begin(), kCommandMagic.end(), report.begin() + 1)) return std::nullopt;
        Length = U32(report, 5);
        if (Length > kMaxCommandLength) return std::nullopt;
        Pending.Code = report[9];
        Pending.Payload.clear();
        Pending.Payload.reserve(Length);
        const size_t first = std::min<size_t>(Length, kFirstPayloadBytes);
        Pending.Payload.assign(report.begin() + kFirstPayloadOffset,
                               report.begin() + kFirstPayloadOffset + first);
    } else {
        const size_t part = std::min<size_t>(Length - Pending.Payload.size(), kBodySize);
        Pending.Payload.insert(Pending.Payload.end(), report.begin() + 1, report.begin() + 1 + part);
    }
    Receiving = Pending.Payload.size() < Length;
    if (Receiving) return std::nullopt;
    HostCommand done = std::move(Pending);
    Reset();
    return done;
}

std::vector<Report> EncodeReplyBlock(uint32_t kind, std::span<const uint8_t> payload) {
    std::vector<Report> reports;
    reports.reserve(1 + (payload.size() + kBodySize - 1) / kBodySize);
    Report header{};
    std::copy(kReplyMagic.begin(), kReplyMagic.end(), header.begin() + 1);
    PutU32(header.data() + 9, static_cast<uint32_t>(payload.size()));
    PutU32(header.data() + 13, ByteSum(payload));
    PutU32(header.data() + 17, kind);
    reports.push_back(header);
    size_t at = 0;
    do {
        Report body{};
        const size_t part = std::min(kBodySize, payload.size() - at);
        std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(at), part, body.begin() + 1);
        reports.push_back(body);
        at += part;
    } while (at < payload.size());
    return reports;
}

}  // namespace tq::sim
