#include "pd/capability_entries.h"

#include "pd/message_catalogue.h"
#include "pd/power_objects.h"

namespace tq {

std::optional<TCapabilityEntry> MakeCapabilityEntry(uint32_t pdo, int listPosition, int objectPosition) {
    std::optional<std::string> text = CapabilityText(pdo);
    if (!text) return std::nullopt;
    TCapabilityEntry entry;
    entry.Text = std::move(*text);
    entry.Pdo = pdo;
    entry.ListPosition = listPosition;
    entry.ObjectPosition = objectPosition;
    entry.IsPps = PdoKind(pdo) == TPdoKind::Apdo;
    if (entry.IsPps) {
        entry.MinVoltageMv = ApdoMinVoltageMv(pdo);
        entry.MaxVoltageMv = ApdoMaxVoltageMv(pdo);
        entry.MaxCurrentMa = ApdoMaxCurrentMa(pdo);
    } else {
        entry.MinVoltageMv = entry.MaxVoltageMv = FixedPdoVoltageMv(pdo);
        entry.MaxCurrentMa = FixedPdoMaxCurrentMa(pdo);
    }
    return entry;
}

std::vector<TCapabilityEntry> CapabilityEntriesOf(const TPdPacket& sourceCapabilities) {
    std::vector<TCapabilityEntry> entries;
    const int count = sourceCapabilities.ObjectCount();
    for (int i = 0; i < count; ++i) {
        const int listPosition = static_cast<int>(entries.size()) + 1;
        if (auto entry = MakeCapabilityEntry(sourceCapabilities.Objects[static_cast<size_t>(i)], listPosition,
                                             i + 1)) {
            entries.push_back(std::move(*entry));
        }
    }
    return entries;
}

bool IsSourceCapabilities(const TPdPacket& packet) {
    return !packet.IsReset() && packet.ObjectCount() > 0 &&
           MessageType(packet.Header) == kSourceCapabilitiesType;
}

std::optional<std::vector<TCapabilityEntry>> BuildCapabilityEntries(const std::vector<TPdPacket>& packets) {
    for (auto it = packets.rbegin(); it != packets.rend(); ++it) {
        if (IsSourceCapabilities(*it)) return CapabilityEntriesOf(*it);
    }
    return std::nullopt;
}

std::optional<int> ObjectInForce(const std::vector<TPdPacket>& packets) {
    std::optional<int> inForce;
    int requested = 0;  // the object of a Request not yet answered
    for (const TPdPacket& packet : packets) {
        if (packet.SopKind == kHardReset) {
            inForce = 0;
            requested = 0;
            continue;
        }
        if (packet.IsReset() || packet.SopKind != kSop) continue;  // the cable's messages
        const int type = MessageType(packet.Header);
        if (packet.ObjectCount() > 0) {
            if (type == kSourceCapabilitiesType) {
                inForce = 0;
                requested = 0;
            } else if (type == kRequestType) {
                requested = RdoObjectPosition(packet.Objects[0]);
            }
        } else if (type == kAcceptType && requested > 0) {
            inForce = requested;
            requested = 0;
        } else if (type == kRejectType || type == kWaitType) {
            requested = 0;
        }
    }
    return inForce;
}

}  // namespace tq
