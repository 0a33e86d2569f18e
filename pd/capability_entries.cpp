/*
 * Turns power data objects into entries for the capability list, and picks which list and which
 * marked object a capture leaves. EntriesOfOffer skips zero and unlisted objects, numbering list
 * positions without gaps while keeping each object's message position. BuildCapabilityEntries
 * prefers the negotiation's EPR offer, otherwise the newest Source Capabilities packet.
 * ObjectInForce reads the contract's position from the analysis. The overloads that take only
 * packets run AnalyseCapture first, with the last packet's end tick as the capture end.
 */
#include "pd/capability_entries.h"

#include "pd/contract_tracker.h"
#include "pd/message_catalogue.h"
#include "pd/power_objects.h"

namespace tq {

std::optional<TCapabilityEntry> MakeCapabilityEntry(uint32_t pdo, int listPosition, int objectPosition) {
    // When CapabilityText gives no text, no entry is built; this is how battery and variable
    // objects stay out of the list.
    std::optional<std::string> text = CapabilityText(pdo);
    if (!text) return std::nullopt;
    TCapabilityEntry entry;
    entry.Text = std::move(*text);
    entry.Pdo = pdo;
    entry.ListPosition = listPosition;
    entry.ObjectPosition = objectPosition;
    const TPowerOffer offer = ReadPowerObject(pdo);
    // IsPps is set for any APDO kind; the voltage and current limits come from ReadPowerObject
    // whatever the kind.
    entry.IsPps = PdoKind(pdo) == TPdoKind::Apdo;
    entry.MinVoltageMv = offer.MinMv;
    entry.MaxVoltageMv = offer.MaxMv;
    entry.MaxCurrentMa = offer.MaxMa;
    return entry;
}

std::vector<TCapabilityEntry> EntriesOfOffer(std::span<const uint32_t> pdos) {
    std::vector<TCapabilityEntry> entries;
    for (size_t i = 0; i < pdos.size(); ++i) {
        if (pdos[i] == 0) continue;  // an unused SPR position of EPR capabilities
        // The list position counts only entries already made. Example: objects {fixed, 0, battery,
        // APDO} give the fixed object list 1 and object 1; the zero is skipped; the battery object
        // is tried as list 2 but rejected; the APDO becomes list 2 and object 4.
        const int listPosition = static_cast<int>(entries.size()) + 1;
        if (auto entry = MakeCapabilityEntry(pdos[i], listPosition, static_cast<int>(i) + 1)) {
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

std::vector<TCapabilityEntry> CapabilityEntriesOf(const TPdPacket& sourceCapabilities) {
    return EntriesOfOffer(std::span<const uint32_t>(sourceCapabilities.Objects.data(),
                                                    static_cast<size_t>(sourceCapabilities.ObjectCount())));
}

bool IsSourceCapabilities(const TPdPacket& packet) {
    return packet.Is(TPdMessageType::SourceCapabilities) && packet.ObjectCount() > 0;
}

std::optional<std::vector<TCapabilityEntry>> BuildCapabilityEntries(const std::vector<TPdPacket>& packets,
                                                                    const TCaptureAnalysis& analysis) {
    const TNegotiation& n = analysis.Negotiation;
    // When the negotiation's current offer is EPR, its objects are listed without scanning the
    // packets.
    if (n.EprOffer()) return EntriesOfOffer(n.Offer());
    // Scanning from the back makes the newest Source Capabilities with objects win; a reset or
    // empty one is passed over.
    for (auto it = packets.rbegin(); it != packets.rend(); ++it) {
        if (IsSourceCapabilities(*it)) return CapabilityEntriesOf(*it);
    }
    return std::nullopt;
}

std::optional<int> ObjectInForce(const TCaptureAnalysis& analysis) {
    const TNegotiation& n = analysis.Negotiation;
    // Nothing only when the analysis is still in session 0 with no offer seen and no contract in
    // force; otherwise the contract's request position, or 0 without one.
    if (n.Session() == 0 && !n.OfferSeen() && !n.InForce()) return std::nullopt;
    return n.InForce() ? n.InForce()->Request.Position : 0;
}

namespace {
int32_t EndOf(const std::vector<TPdPacket>& packets) {
    // The end tick of the last packet stands in for the capture end; an empty list gives 0.
    return packets.empty() ? 0 : packets.back().EndTick;
}
}  // namespace

std::optional<std::vector<TCapabilityEntry>> BuildCapabilityEntries(const std::vector<TPdPacket>& packets) {
    return BuildCapabilityEntries(packets, AnalyseCapture(packets, EndOf(packets)));
}

std::optional<int> ObjectInForce(const std::vector<TPdPacket>& packets) {
    return ObjectInForce(AnalyseCapture(packets, EndOf(packets)));
}

}  // namespace tq
