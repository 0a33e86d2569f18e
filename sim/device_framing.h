#pragma once
// The instrument's side of the report framing: it reads the host's command reports back into
// commands and cuts its reply blocks into input reports. The mirror of the host's framing.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/report_framing.h"

namespace tq::sim {

// An input report: report id 0, then the 64-byte body.
using InputReport = std::array<uint8_t, kReportSize>;

// Longest command the instrument takes (a firmware block is 2060 bytes); a first report that
// announces more is not a command.
inline constexpr uint32_t kMaxCommandLength = 4096;

struct HostCommand {
    uint8_t Code = 0;
    std::vector<uint8_t> Payload;
};

class CommandParser {
public:
    // One output report as written by the host (report id at byte 0). Returns the command it
    // completes. While a command is being received every report is taken as its payload.
    std::optional<HostCommand> Feed(std::span<const uint8_t> report);
    void Reset();

private:
    bool Receiving = false;
    uint32_t Length = 0;
    HostCommand Pending;
};

// A reply block as input reports: the header body (magic, length, byte-sum checksum, kind) and the
// payload in 64-byte bodies, the last padded with zeros. An empty payload gets one padding body,
// which the host's assembler needs to complete it.
std::vector<InputReport> EncodeReplyBlock(uint32_t kind, std::span<const uint8_t> payload);

}  // namespace tq::sim
