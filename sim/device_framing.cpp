/*
 * Turns the host's output reports back into commands and cuts reply blocks into input reports.
 * CommandParser keeps its state across Feed calls. A first report carries the magic, a
 * little-endian length at byte 5, the code at byte 9 and payload from byte 10. Later reports add
 * payload from byte 1 until the length is reached.
 */
#include "sim/device_framing.h"

#include <algorithm>

namespace tq::sim {
namespace {

constexpr size_t kFirstPayloadOffset = 10;  // magic, length and code come first

void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

void CommandParser::Reset() {
    Receiving = false;
    Length = 0;
    Pending = HostCommand{};
}

std::optional<HostCommand> CommandParser::Feed(std::span<const uint8_t> report) {
    // Short reports are dropped without changing state. When idle, reports without the magic or
    // announcing too long a command are also dropped and leave the parser idle.
    if (report.size() < kReportSize) return std::nullopt;
    if (!Receiving) {
        if (!std::equal(kCommandMagic.begin(), kCommandMagic.end(), report.begin() + 1)) return std::nullopt;
        Length = LoadU32(report, 5);
        if (Length > kMaxCommandLength) return std::nullopt;
        Pending.Code = report[9];
        Pending.Payload.clear();
        Pending.Payload.reserve(Length);
        const size_t first = std::min<size_t>(Length, kFirstReportPayload);
        Pending.Payload.assign(report.begin() + kFirstPayloadOffset,
                               report.begin() + kFirstPayloadOffset + first);
    } else {
        const size_t part = std::min<size_t>(Length - Pending.Payload.size(), kContinuationPayload);
        Pending.Payload.insert(Pending.Payload.end(), report.begin() + 1, report.begin() + 1 + part);
    }
    // A command of length 0 completes on its first report.
    Receiving = Pending.Payload.size() < Length;
    if (Receiving) return std::nullopt;
    HostCommand done = std::move(Pending);
    Reset();
    return done;
}

std::vector<InputReport> EncodeReplyBlock(uint32_t kind, std::span<const uint8_t> payload) {
    std::vector<InputReport> reports;
    reports.reserve(1 + (payload.size() + kReportBodySize - 1) / kReportBodySize);
    InputReport header{};
    std::copy(kReplyMagic.begin(), kReplyMagic.end(), header.begin() + 1);
    PutU32(header.data() + 9, static_cast<uint32_t>(payload.size()));
    PutU32(header.data() + 13, ByteSum(payload));
    PutU32(header.data() + 17, kind);
    reports.push_back(header);
    size_t at = 0;
    // The do-while gives an empty payload its one zero body.
    do {
        InputReport body{};
        const size_t part = std::min(kReportBodySize, payload.size() - at);
        std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(at), part, body.begin() + 1);
        reports.push_back(body);
        at += part;
    } while (at < payload.size());
    return reports;
}

}  // namespace tq::sim
