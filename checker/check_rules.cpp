#include "checker/check_rules.h"

#include <array>

namespace tq {
namespace {

using S = TCheckSeverity;

constexpr std::array kRules = {
    TCheckRule{"CRC", S::Error, "USB PD R3.1 §5.6.2 (CRC)"},
    TCheckRule{"GoodCRC", S::Error, "USB PD R3.1 §6.7.1, Table 6.68 (tTransmit, tReceive)"},
    TCheckRule{"Retry", S::Note, "USB PD R3.1 §6.7.2, Table 6.70 (nRetryCount)"},
    TCheckRule{"nRetryCount", S::Error, "USB PD R3.1 Table 6.70 (nRetryCount); R2.0 Table 6-34"},
    TCheckRule{"MessageID", S::Error, "USB PD R3.1 §6.7.1 (MessageID counter)"},
    TCheckRule{"Collision", S::Warning, "USB PD R3.1 §5.7 (collision avoidance)"},
    TCheckRule{"Session", S::Note, "USB PD R3.1 §6.7.1 (counters restart with the protocol layer)"},
    TCheckRule{"eMarker", S::Note,
               "USB PD R3.1 §6.4.4.3.1 (Discover Identity to SOP'); USB Type-C 3 A cable"},
    TCheckRule{"tDiscoverIdentity", S::Error, "USB PD R3.1 Table 6.68 (tDiscoverIdentity)"},
    TCheckRule{"tReceiverResponse", S::Warning, "USB PD R3.1 Table 6.68 (tReceiverResponse)"},
    TCheckRule{"tSenderResponse", S::Error, "USB PD R3.1 Table 6.68 (tSenderResponse)"},
    TCheckRule{"tPSTransition", S::Error, "USB PD R3.1 Table 6.68 (tPSTransition)"},
    TCheckRule{"tSrcTransition", S::Warning, "USB PD R3.1 Table 6.68 (tSrcTransition)"},
    TCheckRule{"HardReset", S::Warning, "USB PD R3.1 §6.8.3 (Hard Reset)"},
    TCheckRule{"nHardResetCount", S::Error, "USB PD R3.1 Table 6.70 (nHardResetCount)"},
    TCheckRule{"nCapsCount", S::Warning, "USB PD R3.1 Table 6.70 (nCapsCount)"},
    TCheckRule{"tPPSRequest", S::Warning, "USB PD R3.1 Table 6.68 (tPPSRequest)"},
    TCheckRule{"ObjectPosition", S::Error, "USB PD R3.1 §6.4.2 (Request Data Object: Object Position)"},
    TCheckRule{"Current", S::Error, "USB PD R3.1 §6.4.2 (Request: operating and maximum current, power)"},
    TCheckRule{"PPS", S::Error, "USB PD R3.1 §6.4.2 (Request of a PPS object: voltage and current)"},
    TCheckRule{"AVS", S::Error, "USB PD R3.1 §6.4.2 (Request of an AVS object: voltage and current)"},
    TCheckRule{"CapabilityMismatch", S::Note, "USB PD R3.1 §6.4.2 (Request: Capability Mismatch)"},
    TCheckRule{"Contract", S::Error,
               "USB PD R3.1 §6.4.2 (a Request names an offered object), §6.3.3 (Accept)"},
    TCheckRule{
        "EPR", S::Error,
        "USB PD R3.1 §6.4.10 (EPR_Mode: entry from an SPR contract, cable discovery before Enter Succeeded)"},
    TCheckRule{"tSinkEPRKeepAlive", S::Error, "USB PD R3.1 Table 6.68 (tSinkEPRKeepAlive)"},
    TCheckRule{"Data_Reset", S::Error, "USB PD R3.1 §6.3.14 (Data_Reset)"},
    TCheckRule{"PDP", S::Error, "USB PD R3.1 §6.5.1 (Source_Capabilities_Extended: SPR PDP)"},
    TCheckRule{"vSrcNew", S::Error, "USB PD R3.1 Table 7.22 (vSrcNew); the PPS output tolerance"},
    TCheckRule{"tSrcSettle", S::Warning, "USB PD R3.1 Table 7.22 (tSrcSettle)"},
    TCheckRule{"vSrcValid", S::Warning, "USB PD R3.1 Table 7.22 (vSrcValid)"},
    TCheckRule{"vSafe5V", S::Error, "USB PD R3.1 Table 7.24 (vSafe5V)"},
    TCheckRule{"Cable", S::Warning, "USB PD R3.1 §6.4.4.3.1.6 (Passive/Active Cable VDO); USB Type-C"},
};

}  // namespace

std::span<const TCheckRule> CheckRules() {
    return kRules;
}

const TCheckRule* FindCheckRule(std::string_view id) {
    for (const TCheckRule& rule : kRules) {
        if (rule.Id == id) return &rule;
    }
    return nullptr;
}

}  // namespace tq
