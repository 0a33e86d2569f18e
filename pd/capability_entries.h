#pragma once
// The entries of the PD controller panel's capability list: the fixed and programmable power objects
// of a capture's Source Capabilities message, with what a request for them needs.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pd/capture_analysis.h"
#include "pd/decode_lists.h"

namespace tq {

struct TCapabilityEntry {
    std::string Text;        // the list's text, e.g. "5.00V/3.00A" or "3.30-21.00V/3.00A"
    uint32_t Pdo = 0;        // the power data object as received
    int ListPosition = 0;    // 1-based place in the list (battery and variable objects are not listed)
    int ObjectPosition = 0;  // 1-based place of the object in the Source Capabilities message
    bool IsPps = false;      // an APDO (programmable); otherwise a fixed supply
    int MinVoltageMv = 0;    // APDO minimum voltage; the voltage of a fixed supply
    int MaxVoltageMv = 0;    // APDO maximum voltage; the voltage of a fixed supply
    int MaxCurrentMa = 0;    // maximum current
};

// The entry of one PDO, or nothing for a battery or variable object.
std::optional<TCapabilityEntry> MakeCapabilityEntry(uint32_t pdo, int listPosition, int objectPosition);

// The entries of an offer (positions 1..; zero objects are unused positions), in message order.
std::vector<TCapabilityEntry> EntriesOfOffer(std::span<const uint32_t> pdos);

// The entries of one Source Capabilities packet, in message order.
std::vector<TCapabilityEntry> CapabilityEntriesOf(const TPdPacket& sourceCapabilities);

// True for a (non-reset) Source Capabilities data message.
bool IsSourceCapabilities(const TPdPacket& packet);

// The entries of the last Source Capabilities message among a capture's packets, or of the EPR
// capabilities when the source offers those last; nothing when it has none (the list then keeps what
// it shows). An empty vector means the list is cleared.
// analysis: the capture's analysis of packets.
std::optional<std::vector<TCapabilityEntry>> BuildCapabilityEntries(const std::vector<TPdPacket>& packets,
                                                                    const TCaptureAnalysis& analysis);

// The power object the capture leaves in force, by its analysis: the object position of the contract
// that a PS_RDY put in force after the last offer (EPR positions count on from 8). 0 when an offer or a
// reset leaves no contract in force; nothing when the capture holds none of these (the list then keeps
// its mark).
std::optional<int> ObjectInForce(const TCaptureAnalysis& analysis);

// The same for packets without a capture record (they are analysed first).
std::optional<std::vector<TCapabilityEntry>> BuildCapabilityEntries(const std::vector<TPdPacket>& packets);
std::optional<int> ObjectInForce(const std::vector<TPdPacket>& packets);

}  // namespace tq
