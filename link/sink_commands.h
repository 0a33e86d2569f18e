#pragma once
// The commands of the PD controller panel and the measurement buttons: attach or detach the Rd
// pull-down on CC1, read the cable's e-Marker, request a listed power object, set a PPS voltage,
// and the capture end time. Plain payload builders; InstrumentLink sends them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "misc/text.h"

namespace tq {

struct LinkCommand {
    uint8_t Code = 0;
    std::vector<uint8_t> Payload;

    bool operator==(const LinkCommand&) const = default;
};

// cmdSinkControl's byte: the Tag of the pressed sink button.
enum class SinkAction : uint8_t { Detach = 0, Attach = 1, ReadEMarker = 3 };

LinkCommand SinkControlCommand(SinkAction action);

// Double-click on a capability entry. position: the object's 1-based place in the offer (EPR objects
// count on from 8, past the unused SPR places), which is what the request data object carries and the
// object an EPR_Request copies; it is not the entry's row in the list. A fixed supply asks for its
// maximum current; a programmable (PPS) or adjustable (AVS) object for its most current at its
// minimum voltage. Nothing for battery and variable objects (they are never listed).
std::optional<LinkCommand> RequestCommand(uint32_t pdo, uint32_t position);

// The slider moved to `millivolts` with the entry selected (position as above): the voltage on the
// object's step (AVS: 100 mV) inside its range, with the most current the object gives there.
// Nothing unless the object is programmable or adjustable.
std::optional<LinkCommand> PpsVoltageCommand(uint32_t pdo, uint32_t position, uint32_t millivolts);

// A request for an object at a position with its current (and a programmable object's voltage), as
// a test program makes it: the values go out as given.
LinkCommand FixedRequestCommand(uint32_t position, uint32_t milliamps);
LinkCommand ProgrammableRequestCommand(uint32_t position, uint32_t milliamps, uint32_t millivolts);

// sliderPPS after clicking or requesting an entry: for a PPS object labelled "PPS", from the object's
// minimum voltage to 21000 mV in 200 mV steps; for an AVS object labelled "AVS", over the object's own
// range in the 100 mV steps an AVS request carries; hidden for a fixed one.
struct PpsSliderRange {
    bool Visible = false;
    int MinValue = 3000;
    int MaxValue = 20000;
    int Step = 200;
    bool SnapToStep = false;  // AVS: every value the slider sends lies on a step
    std::string Label = "PPS";
};
inline constexpr int kPpsSliderMaxMv = 21000;
inline constexpr int kAvsStepMv = 100;
PpsSliderRange SliderForEntry(uint32_t pdo);
// The voltage the slider asks for at `millivolts`: on a step and inside the range when it snaps.
int SliderVoltage(const PpsSliderRange& range, int millivolts);
// The voltage sliderPPS stands at (and asks for when let go), as shown beside it: "12.04V".
std::string PpsVoltageText(int millivolts);

// After a request from the PD controller page, a capture of it is expected within the longest capture
// end time (8 s) and its transfer; without one the page says the source did not answer.
inline constexpr int kRequestAnswerWaitMs = 10000;

// Whether VBUS followed a PPS request is judged only once the source has had this long to get there.
inline constexpr int kPpsSettleMs = 1000;
// The note under the slider when VBUS did not follow: asked for, measured.
std::string PpsNotFollowedText(int requestedMv, int measuredMv, int language = CurrentLanguage);

// The capture end time of the text in edEndTime: not a number or negative gives 500, above 8000
// gives 8000.
uint32_t EndTimeFromText(std::string_view text);
LinkCommand EndTimeCommand(uint32_t endTimeMs);

// The hidden measurement buttons: cmdReadFusb302, cmdMeasureLoadVoltage, cmdMeasureRipple, each
// with one byte that carries no meaning.
LinkCommand SingleByteCommand(uint8_t code);

// "仪器未连接!": a panel button pressed without an instrument.
std::string SinkNotConnectedText(int language = CurrentLanguage);

}  // namespace tq
