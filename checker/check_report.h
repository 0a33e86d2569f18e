#pragma once
// What the protocol checker says about a capture: one verdict line and a list of findings, each tied
// to a packet (or a time) and a rule.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

enum class TCheckSeverity : int { Error = 0, Warning = 1, Note = 2 };

// "error", "warning", "note": the words scripts read in the command-line tool's output.
std::string_view SeverityName(TCheckSeverity severity);

struct TCheckFinding {
    TCheckSeverity Severity = TCheckSeverity::Note;
    int PacketIndex = -1;   // index into the capture's Packets; -1 when the finding is about a time only
    int32_t StartTick = 0;  // where the finding sits in the capture
    std::string Rule;       // short rule name, the same in every language (e.g. "GoodCRC", "tPSTransition")
    std::string Text;       // one line in the build's language
    int DamagedIndex = -1;  // the damaged frame (index into the capture's Damaged) it is about; -1 for none
};

// The contract in force at the end of a capture.
struct TContractFacts {
    int Position = 0;
    std::string Kind;  // "fixed", "pps", "avs", "battery", "variable"
    bool Epr = false;
    int VoltageMv = 0;
    int CurrentMa = 0;
};

// What the alternate-mode traffic reached (DisplayPort, Thunderbolt 3, USB4), or where it stopped.
struct TAltModeFacts {
    std::string Reached;      // "displayport", "thunderbolt3", "usb4"; empty when none was reached
    std::string Verdict;      // the display/data line, without its label
    char PinAssignment = 0;   // the DisplayPort pin assignment configured ('C', 'D' ...), 0 for none
    std::optional<bool> Hpd;  // DisplayPort: the last HPD state the UFP reported
    int Usb4Gbps = 0;         // USB4: the rate the cable carries
};

struct TCheckReport {
    std::string Verdict;                     // "why not full power", one line
    std::optional<TContractFacts> Contract;  // none when no contract is in force
    std::optional<TAltModeFacts> AltMode;    // none when the capture holds no alternate-mode traffic
    std::vector<TCheckFinding> Findings;     // in time order

    int Count(TCheckSeverity severity) const;
    bool HasErrors() const { return Count(TCheckSeverity::Error) > 0; }
    // Whether a finding of this severity (or a worse one) sits on the packet.
    bool PacketHas(int packetIndex, TCheckSeverity severity) const;
};

}  // namespace tq
