#pragma once
// What a charger sweep finds: for every step the request and its answer, the timing, the settled
// VBUS against its tolerance band and the checker's findings; for the charger its offer, the cable
// and one line of verdict.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "misc/text.h"
#include "sweep/charger_identity.h"
#include "sweep/charger_offer.h"

namespace tq::sweep {

// Three groups of objects, each chosen on its own: the SPR fixed objects, the SPR PPS and AVS ranges,
// and the EPR objects (position 8 on, fixed and EPR AVS alike, offered once the source and the cable
// entered EPR mode, which every run tries).
struct SweepSettings {
    int StepMv = 0;            // programmable ranges are stepped by this much; 0: 8 points across each range
    int SettleMs = 1000;       // how long VBUS is recorded after PS_RDY
    bool Fixed = true;         // SPR fixed objects
    bool Programmable = true;  // SPR PPS and AVS ranges
    bool Epr = true;           // the EPR objects
    uint32_t RestoreEndTimeMs = 500;  // the capture end time to leave the instrument with

    bool AnyChosen() const { return Fixed || Programmable || Epr; }
    bool Takes(const SweepObject& o) const { return o.Epr() ? Epr : o.Programmable() ? Programmable : Fixed; }
};

// Why a sweep of these settings has nothing to ask of this offer (the EPR objects alone of a charger
// or cable without EPR, or no group chosen).
std::string_view NothingToTestReason(const ChargerOffer& offer, const SweepSettings& settings);

enum class StepVerdict { Pass, OutOfTolerance, Rejected, NoAnswer };
// "pass", "out of tolerance", "rejected", "no answer": the reports' value.
std::string_view StepVerdictName(StepVerdict verdict);
// The same in the build's language, for the window.
std::string StepVerdictText(StepVerdict verdict, int language = CurrentLanguage);

struct SweepStep {
    SweepObject Object;
    int RequestMv = 0;
    int RequestMa = 0;
    RequestAnswer Answer = RequestAnswer::None;
    std::optional<double> RequestToPsRdyMs;
    std::optional<double> SettleMs;  // from PS_RDY until VBUS stays inside its band (0: inside at PS_RDY)
    int BandLowMv = 0;               // the tolerance band of the requested voltage
    int BandHighMv = 0;
    std::optional<int> MeanMv;  // steady VBUS in the settle window
    std::optional<int> ErrorMv;
    std::optional<int> RippleMv;  // peak to peak in the steady part
    std::optional<int> MeterMv;   // the live readings' VBUS at the end of the window
    // VBUS each millisecond from PS_RDY - kCurveLeadMs on, to the end of the settle window.
    std::vector<int> Curve;
    int CurveLeadMs = 0;  // how many of Curve's samples lie before PS_RDY
    int Errors = 0;       // the checker's findings on the step's capture
    int Warnings = 0;
    std::vector<std::string> Findings;
    StepVerdict Verdict = StepVerdict::NoAnswer;
    std::string Why;  // for a step that does not pass, in a few words
};

inline constexpr int kCurveLeadMs = 120;  // the settle curves start this long before PS_RDY

// The stop reason of a sweep the user stopped.
inline constexpr std::string_view kStoppedByUser = "stopped";

struct SweepResult {
    SweepSettings Settings;
    SweepHeader Header;                      // when, on which instrument
    std::optional<ChargerIdentity> Charger;  // from the source's Source_Capabilities_Extended
    std::optional<ChargerOffer> Offer;
    std::optional<TIdentityData> Cable;
    std::vector<SweepStep> Steps;
    int PlannedSteps = 0;
    bool Completed = false;  // every planned step ran
    bool SafeEnd = false;    // 5 V was asked for again and the sink detached
    std::string StopReason;  // why it ended early: empty when it ran to the end
    std::string Verdict;     // the charger in one line

    // 0 when every step passed, 1 when one failed, 2 when the sweep could not run to its end.
    int ExitStatus() const;
};

// The charger's one line: "delivers 9 of 9 offers within tolerance; PPS 3.3–21 V tracks within 35 mV".
// The reports keep it in English (their values are read by scripts); the window shows it in the build's
// language. Reasons of a stop stay as the sweep gave them.
inline constexpr int kReportLanguage = 2;  // English
std::string ChargerVerdict(const SweepResult& result, int language = kReportLanguage);

}  // namespace tq::sweep
