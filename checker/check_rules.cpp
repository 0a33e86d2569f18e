/*
 * Holds the fixed table of checker rules. Each row gives an id, a severity, the finding texts that
 * belong to the rule and a reference string. Rules can be looked up by id or by text. Each finding
 * takes its rule id from RuleOfText, so every text a rule emits must appear in some row, and the
 * first row that lists it wins.
 */
#include "checker/check_rules.h"

#include <array>
#include <cstdlib>

namespace tq {
namespace {

using S = TCheckSeverity;
using T = TCheckText;

// A variable template that builds a constexpr array of the listed texts, sized from the pack, so
// each row can carry a list of any length.
template <T... texts>
constexpr std::array<T, sizeof...(texts)> kTextsOf{texts...};

// Row order matters, because FindCheckRule and RuleOfText both return the first match. The
// severity in a row belongs to the rule, while each call that adds a finding passes its own
// severity; for example, the VDM order check adds VdmOrder as a warning, matching its row.
constexpr std::array kRules = {
    TCheckRule{"CRC", S::Error, kTextsOf<T::CrcMismatch>, "USB PD R3.1 §5.6.2 (CRC)"},
    TCheckRule{
        "GoodCRC", S::Error,
        kTextsOf<T::GoodCrcLate, T::GoodCrcTooLate, T::GoodCrcMissing, T::SinkNotAnswering, T::OrphanGoodCrc,
                 T::LostAccept, T::DeliveryProvedByAnswer, T::DeliveryProvedByGoodCrc>,
        "USB PD R3.1 §6.7.1, Table 6.68 (tTransmit, tReceive)"},
    TCheckRule{"Retry", S::Note, kTextsOf<T::AckedAfterRetries>,
               "USB PD R3.1 §6.7.2, Table 6.70 (nRetryCount)"},
    TCheckRule{"nRetryCount", S::Error, kTextsOf<T::RetriesBeyondCount>,
               "USB PD R3.1 Table 6.70 (nRetryCount); R2.0 Table 6-34"},
    TCheckRule{"MessageID", S::Error, kTextsOf<T::RepeatedMessageId, T::MessageIdNotAdvancing>,
               "USB PD R3.1 §6.7.1 (MessageID counter)"},
    TCheckRule{"Collision", S::Warning, kTextsOf<T::Collision>, "USB PD R3.1 §5.7 (collision avoidance)"},
    TCheckRule{"Decoder", S::Error, kTextsOf<T::DecoderStopped>,
               "USB PD R3.1 §5 (the physical layer the capture is read by)"},
    TCheckRule{"Session", S::Note, kTextsOf<T::SessionRestart>,
               "USB PD R3.1 §6.7.1 (counters restart with the protocol layer)"},
    TCheckRule{"eMarker", S::Note, kTextsOf<T::CableNoEmarker>,
               "USB PD R3.1 §6.4.4.3.1 (Discover Identity to SOP'); USB Type-C 3 A cable"},
    TCheckRule{"tDiscoverIdentity", S::Error, kTextsOf<T::DiscoverIdentityUnspaced>,
               "USB PD R3.1 Table 6.68 (tDiscoverIdentity)"},
    TCheckRule{"tReceiverResponse", S::Warning, kTextsOf<T::ResponseLate>,
               "USB PD R3.1 Table 6.68 (tReceiverResponse)"},
    TCheckRule{"tSenderResponse", S::Error, kTextsOf<T::ResponseTooLate, T::ResponseMissing>,
               "USB PD R3.1 Table 6.68 (tSenderResponse)"},
    TCheckRule{"tPSTransition", S::Error, kTextsOf<T::PsRdyTooLate, T::PsRdyMissing>,
               "USB PD R3.1 Table 6.68 (tPSTransition)"},
    TCheckRule{"tSrcTransition", S::Warning, kTextsOf<T::PsRdyEarly>,
               "USB PD R3.1 Table 6.68 (tSrcTransition)"},
    TCheckRule{"HardReset", S::Warning, kTextsOf<T::HardReset>, "USB PD R3.1 §6.8.3 (Hard Reset)"},
    TCheckRule{"nHardResetCount", S::Error, kTextsOf<T::HardResetLoop>,
               "USB PD R3.1 Table 6.70 (nHardResetCount)"},
    TCheckRule{"nCapsCount", S::Warning, kTextsOf<T::CapsUnanswered>, "USB PD R3.1 Table 6.70 (nCapsCount)"},
    TCheckRule{"tPPSRequest", S::Warning, kTextsOf<T::PpsRequestGap>, "USB PD R3.1 Table 6.68 (tPPSRequest)"},
    TCheckRule{"ObjectPosition", S::Error, kTextsOf<T::PositionMissing>,
               "USB PD R3.1 §6.4.2 (Request Data Object: Object Position)"},
    TCheckRule{"Current", S::Error, kTextsOf<T::CurrentAbove, T::MaxCurrentAbove, T::PowerAbove>,
               "USB PD R3.1 §6.4.2 (Request: operating and maximum current, power)"},
    TCheckRule{"PPS", S::Error, kTextsOf<T::PpsVoltageOutside, T::PpsCurrentAbove>,
               "USB PD R3.1 §6.4.2 (Request of a PPS object: voltage and current)"},
    TCheckRule{"AVS", S::Error, kTextsOf<T::AvsVoltageOutside, T::AvsCurrentAbove>,
               "USB PD R3.1 §6.4.2 (Request of an AVS object: voltage and current)"},
    TCheckRule{"CapabilityMismatch", S::Note, kTextsOf<T::CapabilityMismatch>,
               "USB PD R3.1 §6.4.2 (Request: Capability Mismatch)"},
    TCheckRule{"Contract", S::Error, kTextsOf<T::AcceptedBrokenRequest>,
               "USB PD R3.1 §6.4.2 (a Request names an offered object), §6.3.3 (Accept)"},
    TCheckRule{
        "EPR", S::Error,
        kTextsOf<T::EprWithoutContract, T::EprSourceNotCapable, T::EprCableUnknown, T::EprCableNotCapable>,
        "USB PD R3.1 §6.4.10 (EPR_Mode: entry from an SPR contract, cable discovery before Enter Succeeded)"},
    TCheckRule{"tSinkEPRKeepAlive", S::Error, kTextsOf<T::EprKeepAliveLate>,
               "USB PD R3.1 Table 6.68 (tSinkEPRKeepAlive)"},
    TCheckRule{"Data_Reset", S::Error, kTextsOf<T::DataResetNotAccepted>, "USB PD R3.1 §6.3.14 (Data_Reset)"},
    TCheckRule{"PDP", S::Error, kTextsOf<T::PdpBelowOffers>,
               "USB PD R3.1 §6.5.1 (Source_Capabilities_Extended: SPR PDP)"},
    TCheckRule{"vSrcNew", S::Error, kTextsOf<T::VbusNotReady, T::VbusSteadyOff>,
               "USB PD R3.1 Table 7.22 (vSrcNew); the PPS output tolerance"},
    TCheckRule{"tSrcSettle", S::Warning, kTextsOf<T::VbusSettleSlow>, "USB PD R3.1 Table 7.22 (tSrcSettle)"},
    TCheckRule{"vSrcValid", S::Warning, kTextsOf<T::VbusOvershoot>, "USB PD R3.1 Table 7.22 (vSrcValid)"},
    TCheckRule{"vSafe5V", S::Error, kTextsOf<T::VbusDroop>, "USB PD R3.1 Table 7.24 (vSafe5V)"},
    TCheckRule{
        "VDM Order", S::Warning, kTextsOf<T::VdmOrder>,
        "USB PD R3.1 §6.4.4.3 (Discover Identity, SVIDs and Modes before Enter Mode); DisplayPort Alt Mode "
        "(Status Update before Configure)"},
    TCheckRule{"VDM ObjectPosition", S::Error, kTextsOf<T::VdmPositionMismatch>,
               "USB PD R3.1 §6.4.4.2.3 (Object Position), §6.4.4.3.4 (Enter Mode)"},
    TCheckRule{"VDM Initiator", S::Error, kTextsOf<T::VdmNotFromDfp>,
               "USB PD R3.1 §6.4.4.3 (only the DFP initiates Discover SVIDs and Modes, Enter and Exit Mode)"},
    TCheckRule{"tVDMReceiverResponse", S::Warning, kTextsOf<T::VdmResponseLate>,
               "USB PD R3.1 Table 6.68 (tVDMReceiverResponse)"},
    TCheckRule{"tVDMSenderResponse", S::Error, kTextsOf<T::VdmResponseTooLate, T::VdmNoResponse>,
               "USB PD R3.1 Table 6.68 (tVDMSenderResponse)"},
    TCheckRule{"tVDMEnterMode", S::Error, kTextsOf<T::VdmEnterLate>,
               "USB PD R3.1 Table 6.68 (tVDMEnterMode)"},
    TCheckRule{"tVDMExitMode", S::Error, kTextsOf<T::VdmExitLate>, "USB PD R3.1 Table 6.68 (tVDMExitMode)"},
    TCheckRule{"tVDMBusy", S::Warning, kTextsOf<T::VdmBusyRetryEarly>, "USB PD R3.1 Table 6.68 (tVDMBusy)"},
    TCheckRule{"VDM NAK", S::Error, kTextsOf<T::VdmGoesOnAfterNak>,
               "USB PD R3.1 §6.4.4.2.5 (Command Type: a NAKed Enter Mode leaves the mode unentered)"},
    TCheckRule{
        "DP Configure", S::Error, kTextsOf<T::DpPinNotOffered>,
        "USB PD R3.1 §6.4.4.3.3 (Discover Modes); DisplayPort Alt Mode (Configure picks an offered pin "
        "assignment)"},
    TCheckRule{"AltModeCable", S::Error, kTextsOf<T::DpCableUsb2Only, T::Usb4CableTooSlow>,
               "USB PD R3.1 §6.4.4.3.1.6 (Passive Cable VDO: USB Highest Speed), §6.4.8 (Enter_USB: Cable "
               "Speed)"},
    TCheckRule{"Cable", S::Warning, kTextsOf<T::CableCurrent, T::CableVoltage>,
               "USB PD R3.1 §6.4.4.3.1.6 (Passive/Active Cable VDO); USB Type-C"},
};

}  // namespace

// Returns a view of the static table, valid for the life of the program.
std::span<const TCheckRule> CheckRules() {
    return kRules;
}

// A linear scan with exact id comparison; it returns nullptr when no row has the id, such as for a
// misspelled one.
const TCheckRule* FindCheckRule(std::string_view id) {
    for (const TCheckRule& rule : kRules) {
        if (rule.Id == id) return &rule;
    }
    return nullptr;
}

// Scans every row's texts in table order; it runs once for each finding added through
// TCheckContext.
const TCheckRule& RuleOfText(TCheckText text) {
    for (const TCheckRule& rule : kRules) {
        for (const TCheckText t : rule.Texts) {
            if (t == text) return rule;
        }
    }
    // Ends the program instead of returning a reference to nothing, so a new TCheckText must be
    // listed in a row before any check emits it.
    std::abort();  // a finding with a text no rule gives: the table above lacks an entry
}

}  // namespace tq
