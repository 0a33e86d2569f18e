#pragma once
// What a report names at its top so that it can be filed and compared later: when the sweep ran, on
// which instrument, and the charger's own identity and ratings from a Source_Capabilities_Extended
// it sent (a source sends one only when asked, so it is often missing).
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/device_info.h"
#include "pd/decode_lists.h"

namespace tq::sweep {

struct ChargerIdentity {
    uint32_t Vid = 0;
    uint32_t Pid = 0;
    uint32_t Xid = 0;
    uint32_t FirmwareVersion = 0;
    uint32_t HardwareVersion = 0;
    int SprPdpW = 0;
    int EprPdpW = 0;  // 0: not rated for EPR
};

// The last Source_Capabilities_Extended among the packets; nothing when the source sent none.
std::optional<ChargerIdentity> ChargerIdentityIn(const std::vector<TPdPacket>& packets);

struct SweepHeader {
    std::string StartedAt;                  // local date and time, "2026-12-13 20:01:05"
    std::optional<TDeviceInfo> Instrument;  // serial and versions, as read from the instrument
};

// The local date and time of `when`, "2026-12-13 20:01:05".
std::string StartedAtText(std::time_t when);
// The header of a sweep that starts now on the instrument of `info` (serial 0: not read).
SweepHeader HeaderNow(const TDeviceInfo& info);

// "1.05" from a version × 100.
std::string VersionText(uint32_t hundredths);
// "2019-02-28" from a decimal yyyymmdd.
std::string FirmwareDateText(uint32_t yyyymmdd);

}  // namespace tq::sweep
