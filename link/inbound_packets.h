#pragma once
// The payloads of the reply kinds the instrument sends on its own, and HandleReply, which hands
// each completed block to the windows through LinkEvents.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "link/capture_reassembly.h"
#include "link/link_events.h"

namespace tq {

inline constexpr size_t kLiveReadingsSize = 28;  // an unused int32, then D+, D-, VBUS mV, mA, CC1, CC2
inline constexpr size_t kCalibValueSize = 8;     // quantity byte, 3 unused, int32 thousandths
inline constexpr size_t kCalibValuesSize = 24;   // six int32 thousandths

// Nothing when the payload is too short for the fields.
std::optional<LiveReadingValues> ParseLiveReadings(std::span<const uint8_t> payload);
// The text of pktDebugText: the bytes up to the first zero (or the end), unchanged.
std::string DebugText(std::span<const uint8_t> payload);
// A calibration value in thousandths as the edit boxes show it ("0.000").
std::string CalibrationText(int32_t thousandths);

class ReplyHandler {
public:
    explicit ReplyHandler(LinkEvents& events) : events_(events) {}

    // One completed block of the live path, dispatched by kind. Kinds without a meaning here (the
    // transaction replies included) and payloads too short for their kind are ignored.
    void HandleReply(uint32_t kind, std::span<const uint8_t> payload);

    const CaptureReassembly& Reassembly() const { return reassembly_; }

private:
    void HandleCalibValue(std::span<const uint8_t> payload);
    void HandleCalibValues(std::span<const uint8_t> payload);
    void HandleSamples(std::span<const uint8_t> payload);

    LinkEvents& events_;
    CaptureReassembly reassembly_;
};

}  // namespace tq
