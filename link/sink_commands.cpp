/*
 * Builds the sink commands as a code and a payload of little-endian uint32 fields, together with
 * their texts. A request takes the fixed or the programmable encoding from the PDO's kind. A
 * programmable request's voltage comes from the slider range that SliderForEntry builds for the
 * entry, and its current from AdjustableCurrentMa. EndTimeFromText turns typed text into a clamped
 * end time.
 */
#include "link/sink_commands.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "link/report_framing.h"
#include "misc/number_text.h"
#include "pd/power_objects.h"

namespace tq {
namespace {

void PutU32(std::vector<uint8_t>& payload, uint32_t value) {
    for (int i = 0; i < 4; ++i) payload.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

LinkCommand PpsCommand(uint32_t listPosition, uint32_t milliamps, uint32_t millivolts) {
    // The payload is position, current in mA, then voltage in mV, four bytes each: 12 bytes.
    LinkCommand command{cmdRequestPps, {}};
    PutU32(command.Payload, listPosition);
    PutU32(command.Payload, milliamps);
    PutU32(command.Payload, millivolts);
    return command;
}

// The current a programmable or adjustable request asks for at mv. A PPS request keeps the object's
// maximum current over the whole slider (which reaches past its range on purpose); an AVS object gives
// less current at higher voltages, and its request counts the current in 50 mA.
int AdjustableCurrentMa(const TPowerOffer& offer, int mv) {
    constexpr int kAvsCurrentUnitMa = 50;
    if (offer.Type == TPdoType::SprPps) return offer.MaxMa;
    // Rounds down to a multiple of 50: 1234 mA becomes 1200.
    return offer.MaxMaAt(mv) / kAvsCurrentUnitMa * kAvsCurrentUnitMa;
}

}  // namespace

LinkCommand SinkControlCommand(SinkAction action) {
    return {cmdSinkControl, {static_cast<uint8_t>(action)}};
}

std::optional<LinkCommand> RequestCommand(uint32_t pdo, uint32_t position) {
    // A fixed object is requested at its maximum current.
    if (PdoKind(pdo) == TPdoKind::Fixed)
        return FixedRequestCommand(position, static_cast<uint32_t>(FixedPdoMaxCurrentMa(pdo)));
    const TPowerOffer offer = ReadPowerObject(pdo);
    // Objects that are neither fixed nor adjustable yield no command.
    if (!IsAdjustable(offer.Type)) return std::nullopt;
    // An adjustable request starts at the object's lowest voltage, with the current allowed there.
    return PpsCommand(position, static_cast<uint32_t>(AdjustableCurrentMa(offer, offer.MinMv)),
                      static_cast<uint32_t>(offer.MinMv));
}

LinkCommand FixedRequestCommand(uint32_t position, uint32_t milliamps) {
    LinkCommand command{cmdRequestFixedPdo, {}};
    PutU32(command.Payload, position);
    PutU32(command.Payload, milliamps);
    return command;
}

LinkCommand ProgrammableRequestCommand(uint32_t position, uint32_t milliamps, uint32_t millivolts) {
    return PpsCommand(position, milliamps, millivolts);
}

std::optional<LinkCommand> PpsVoltageCommand(uint32_t pdo, uint32_t position, uint32_t millivolts) {
    const TPowerOffer offer = ReadPowerObject(pdo);
    if (PdoKind(pdo) != TPdoKind::Apdo || !IsAdjustable(offer.Type)) return std::nullopt;
    // AVS entries set SnapToStep, so their voltage is clamped to the object's range and rounded to
    // the step before the current is looked up for it.
    const int mv = SliderVoltage(SliderForEntry(pdo), static_cast<int>(millivolts));
    return PpsCommand(position, static_cast<uint32_t>(AdjustableCurrentMa(offer, mv)),
                      static_cast<uint32_t>(mv));
}

PpsSliderRange SliderForEntry(uint32_t pdo) {
    PpsSliderRange range;
    // A non-APDO entry gets the range exactly as it is default-built.
    if (PdoKind(pdo) != TPdoKind::Apdo) return range;
    const TPowerOffer offer = ReadPowerObject(pdo);
    range.Visible = true;
    range.MinValue = offer.MinMv;
    // For PPS the top is kPpsSliderMaxMv rather than the object's MaxMv; only AVS replaces it
    // below.
    range.MaxValue = kPpsSliderMaxMv;
    if (offer.Type == TPdoType::SprAvs || offer.Type == TPdoType::EprAvs) {
        range.MaxValue = offer.MaxMv;
        range.Step = kAvsStepMv;
        range.SnapToStep = true;
        range.Label = "AVS";
    }
    return range;
}

int SliderVoltage(const PpsSliderRange& range, int millivolts) {
    if (!range.SnapToStep || range.Step <= 0) return millivolts;
    const int clamped = std::clamp(millivolts, range.MinValue, range.MaxValue);
    // Rounds to the nearest step. With MinValue 3300 and Step 100, 5049 gives (1749 + 50) / 100 =
    // 17, so 5000, and 5050 gives 18, so 5100. The min keeps a range that is not a whole number of
    // steps in bounds: with MaxValue 5050, 5100 becomes 5050.
    const int steps = (clamped - range.MinValue + range.Step / 2) / range.Step;
    return std::min(range.MinValue + steps * range.Step, range.MaxValue);
}

uint32_t EndTimeFromText(std::string_view text) {
    // Text that is not a whole number, and any negative value, gives 500 ms; values over 8000 are
    // capped at 8000.
    constexpr uint32_t kNotANumber = 500;
    constexpr int32_t kLongest = 8000;
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // from_chars does not accept a leading '+', so a single one is stripped here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number too large for int32, such as "99999999999", fails with out of range and gives 500,
    // not the 8000 cap.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return kNotANumber;
    if (value < 0) return kNotANumber;
    return static_cast<uint32_t>(std::min(value, kLongest));
}

LinkCommand EndTimeCommand(uint32_t endTimeMs) {
    LinkCommand command{cmdSetEndTime, {}};
    PutU32(command.Payload, endTimeMs);
    return command;
}

LinkCommand SingleByteCommand(uint8_t code) {
    // The payload is one zero byte.
    return {code, {0}};
}

std::string SinkNotConnectedText(int language) {
    return PickText("仪器未连接!", "儀器未連", "Device disconnected", language);
}

std::string PpsVoltageText(int millivolts) {
    return FormatMilli(millivolts, 2) + "V";
}

std::string PpsNotFollowedText(int requestedMv, int measuredMv, int language) {
    return PickText("VBUS没有跟随PPS请求: 请求", "VBUS沒有跟隨PPS請求: 請求",
                    "VBUS did not follow the PPS request: asked for ", language) +
           PpsVoltageText(requestedMv) + PickText(", 实测", ", 實測", ", measured ", language) +
           PpsVoltageText(measuredMv);
}

}  // namespace tq
