/*
 * Dispatches the instrument's reply packets by kind to LinkEvents. Debug text, live readings,
 * calibration values and samples are parsed here; capture fragments go to the reassembly and
 * E-marker replies to IdentityFromEMarkerReply. Other kinds are ignored. Payloads shorter than a
 * kind's fixed size produce no event.
 */
#include "link/inbound_packets.h"

#include <algorithm>
#include <vector>

#include "link/report_framing.h"
#include "misc/number_text.h"

namespace tq {

// Maps each calibration field to the name of its edit box. A value outside the enum gives an empty
// name.
std::string_view CalibrationEditName(CalibrationField field) {
    switch (field) {
        case CalibrationField::RealVbus:
            return "edRealVbus";
        case CalibrationField::TestVbus:
            return "edTestVbus";
        case CalibrationField::RealForwardCurrent:
            return "edRealForwardCurrent";
        case CalibrationField::TestForwardCurrent:
            return "edTestForwardCurrent";
        case CalibrationField::RealReverseCurrent:
            return "RealReverseCurrent";
        case CalibrationField::TestReverseCurrent:
            return "edTestReverseCurrent";
    }
    return {};
}

// Six signed 32-bit readings at offsets 4, 8, 12, 16, 20 and 24; bytes 0..3 are not read here.
std::optional<LiveReadingValues> ParseLiveReadings(std::span<const uint8_t> payload) {
    if (payload.size() < kLiveReadingsSize) return std::nullopt;
    LiveReadingValues readings;
    readings.DpMillivolts = LoadI32(payload, 4);
    readings.DmMillivolts = LoadI32(payload, 8);
    readings.VbusMillivolts = LoadI32(payload, 12);
    readings.VbusMilliamps = LoadI32(payload, 16);
    readings.Cc1Millivolts = LoadI32(payload, 20);
    readings.Cc2Millivolts = LoadI32(payload, 24);
    return readings;
}

std::string DebugText(std::span<const uint8_t> payload) {
    // The text ends at the first zero byte, or at the payload's end when there is none, so an
    // empty payload gives an empty line.
    const auto end = std::find(payload.begin(), payload.end(), uint8_t{0});
    return std::string(payload.begin(), end);
}

std::string CalibrationText(int32_t thousandths) {
    return FormatMilli(thousandths, 3);
}

void ReplyHandler::HandleReply(uint32_t kind, std::span<const uint8_t> payload) {
    switch (kind) {
        case pktDebugText:
            events_.OnDebugLine(DebugText(payload));
            break;
        case pktLiveReadings:
            if (auto readings = ParseLiveReadings(payload)) events_.OnLiveReadings(*readings);
            break;
        case pktCalibValue:
            HandleCalibValue(payload);
            break;
        case pktCalibValues:
            HandleCalibValues(payload);
            break;
        case pktSamples:
            HandleSamples(payload);
            break;
        case pktCaptureFragment:
            reassembly_.HandleFragment(payload, events_);
            break;
        case pktEMarker:
            if (auto identity = IdentityFromEMarkerReply(payload)) events_.OnEMarker(*identity);
            break;
        default:
            break;  // pktScreenSetup and pktDeviceInfo count only as transaction replies
    }
}

void ReplyHandler::HandleCalibValue(std::span<const uint8_t> payload) {
    if (payload.size() < kCalibValueSize) return;
    // Indexed by the quantity byte: 0 is TestVbus, 1 is TestForwardCurrent and 2 is
    // TestReverseCurrent. Only the measured fields arrive one at a time.
    static constexpr CalibrationField kMeasured[] = {CalibrationField::TestVbus,
                                                     CalibrationField::TestForwardCurrent,
                                                     CalibrationField::TestReverseCurrent};
    const uint8_t quantity = payload[0];
    // A quantity of 3 or more is ignored.
    if (quantity >= std::size(kMeasured)) return;
    // The value sits at offset 4, after the quantity byte and its padding.
    events_.OnCalibrationText(kMeasured[quantity], CalibrationText(LoadI32(payload, 4)));
}

void ReplyHandler::HandleCalibValues(std::span<const uint8_t> payload) {
    if (payload.size() < kCalibValuesSize) return;
    // The payload's order is the order of CalibrationField.
    for (int i = 0; i < 6; ++i) {
        // Field i takes bytes 4i..4i+3, for i from 0 to 5.
        events_.OnCalibrationText(static_cast<CalibrationField>(i),
                                  CalibrationText(LoadI32(payload, 4 * static_cast<size_t>(i))));
    }
}

void ReplyHandler::HandleSamples(std::span<const uint8_t> payload) {
    // An odd payload drops its last byte, so 7 bytes give 3 samples. An empty payload still sends
    // an empty list.
    std::vector<uint16_t> samples(payload.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = LoadU16(payload, 2 * i);
    events_.OnSamples(samples);
}

}  // namespace tq
