/*
 * Names and describes captured PD messages for the packet list and the analysis tree. Constant
 * tables map control, data and extended message types, and structured VDM command numbers, to
 * names; the lookups return an empty name or nullptr outside those tables. DescribeMessage fills a
 * packet's TypeName and Description according to its class: extended messages from their extended
 * header, data messages with type-specific text in the chosen language, and control messages from
 * their table entry. DescribeRequests runs DescribeMessage again for Request and EPR Request
 * packets, this time with the offered object that the capture analysis resolves for each one.
 * AddObjectNotes adds coloured labels over the wave segments of a packet's data objects.
 */
#include "pd/message_catalogue.h"

#include <algorithm>

#include "misc/number_text.h"
#include "pd/alt_mode_description.h"
#include "pd/alt_mode_fields.h"
#include "pd/message_fields.h"
#include "pd/message_texts.h"
#include "pd/power_objects.h"

namespace tq {

namespace {

// An empty Name marks a hole in the table, which FindControlMessage reports as unknown. Named
// gives a message the same name in all three Description texts.
struct TMessageEntry {
    std::string_view Name;  // empty: no entry
    TriText Description;
};

// A control message whose description is its name.
constexpr TMessageEntry Named(std::string_view name) {
    return {name, {name, name, name}};
}

// Control messages by type; types past the end or with an empty name are unknown.
constexpr std::array<TMessageEntry, 25> kControlMessages = {{
    Named(""),
    {"GoodCRC", kGoodCrcText},
    Named("GotoMin"),
    {"Accept", kAcceptText},
    {"Reject", kRejectText},
    Named("Ping"),
    {"PS RDY", kPsReadyText},
    {"Get Source Cap", kGetSourceCapText},
    {"Get Sink Cap", kGetSinkCapText},
    Named("DR Swap"),
    Named("PR Swap"),
    Named("Vconn Swap"),
    Named("WAIT"),
    {"Soft Reset", kSoftResetText},
    Named("Data Reset"),
    Named("Data Reset Complete"),
    {"Not Supported", kNotSupportedText},
    Named("Get Source Cap Ext"),
    Named("Get Status"),
    Named("FR Swap"),
    {"Get PPS Status", kGetPpsStatusText},
    Named("Get Country Codes"),
    Named("Get Sink Cap Ext"),
    Named("Get Source Info"),
    Named("Get Revision"),
}};

// List is the packet list's name and Tree the analysis tree's name; the two differ only at type
// 15, "VDM" against "Vendor Defined".
struct TDataMessageNames {
    std::string_view List;
    std::string_view Tree;
};

// Data messages by type; types past the end or with an empty name have none.
constexpr std::array<TDataMessageNames, 16> kDataMessages = {{
    {"", ""},
    {"Source Cap", "Source Cap"},
    {"Request", "Request"},
    {"BIST", "BIST"},
    {"Sink Capabilities", "Sink Capabilities"},
    {"Battery Status", "Battery Status"},
    {"Alert", "Alert"},
    {"Get Country Info", "Get Country Info"},
    {"Enter USB", "Enter USB"},
    {"EPR Request", "EPR Request"},
    {"EPR Mode", "EPR Mode"},
    {"Source Info", "Source Info"},
    {"Revision", "Revision"},
    {"", ""},
    {"", ""},
    {"VDM", "Vendor Defined"},
}};

// Extended messages by type, in the list's short style.
constexpr std::array<std::string_view, 31> kExtendedMessages = {"",
                                                                "Source Cap Ext",
                                                                "Status",
                                                                "Get Battery Cap",
                                                                "Get Battery Status",
                                                                "Battery Cap",
                                                                "Get Mfr Info",
                                                                "Mfr Info",
                                                                "Security Request",
                                                                "Security Response",
                                                                "FW Update Request",
                                                                "FW Update Response",
                                                                "PPS Status",
                                                                "Country Info",
                                                                "Country Codes",
                                                                "Sink Cap Ext",
                                                                "Extended Control",
                                                                "EPR Source Cap",
                                                                "EPR Sink Cap",
                                                                "",
                                                                "",
                                                                "",
                                                                "",
                                                                "",
                                                                "",
                                                                "",
                                                                "",
                                                                "",
                                                                "",
                                                                "",
                                                                "VDM Extended"};

// Range check only. Unlike FindControlMessage, this returns entries with empty names too, so types
// 0, 13 and 14 produce an empty name rather than nullptr.
const TDataMessageNames* FindDataMessage(int type) {
    if (type < 0 || type >= static_cast<int>(kDataMessages.size())) return nullptr;
    return &kDataMessages[static_cast<size_t>(type)];
}

// Structured VDM commands by command number; 7 .. 15 are reserved, 16 and above SVID specific.
constexpr std::array<std::string_view, 16> kVdmCommands = {
    "Reserved",  "Discover Identity", "Discover SVIDs", "Discover Modes", "Enter Mode", "Exit Mode",
    "Attention", "Reserved",          "Reserved",       "Reserved",       "Reserved",   "Reserved",
    "Reserved",  "Reserved",          "Reserved",       "Reserved"};
// The name VdmCommandName returns for every command number of 16 or more.
constexpr std::string_view kSvidSpecificCommand = "SVID Specific Commands";

// Returns nullptr both outside the table and for type 0's empty entry. Example: type 25 gives
// nullptr, so ControlMessageName returns "Unknown:19".
const TMessageEntry* FindControlMessage(int type) {
    if (type < 0 || type >= static_cast<int>(kControlMessages.size())) return nullptr;
    const TMessageEntry& entry = kControlMessages[static_cast<size_t>(type)];
    return entry.Name.empty() ? nullptr : &entry;
}

// "<command> : <type>", and for alternate-mode commands what they carry ("DP Configure : REQ pin D").
std::string VdmDescription(const TPdPacket& packet) {
    // The first object is the VDM header, and an unstructured one gets no further reading.
    const uint32_t vdmHeader = packet.Objects[0];
    if (!VdmIsStructured(vdmHeader)) return "Unstructured VDM Header";
    // A non-empty alternate-mode name replaces the generic command name, e.g. "DP Configure"
    // instead of "SVID Specific Commands".
    const std::string altName = AltModeCommandName(vdmHeader);
    std::string text = (altName.empty() ? std::string(VdmCommandName(VdmCommand(vdmHeader))) : altName) +
                       " : " + std::string(VdmCommandTypeNames[size_t(VdmCommandType(vdmHeader))]);
    // The span covers only the ObjectCount objects the packet carries, so the detail reader never
    // looks at unused slots.
    const std::span<const uint32_t> objects(packet.Objects.data(), size_t(packet.ObjectCount()));
    const std::string detail = AltModeVdmDetail(objects, packet.SopKind);
    if (detail.empty()) return text;
    // Attention is always a request: what it reports stands alone.
    if (VdmCommand(vdmHeader) == int(TVdmCommand::Attention)) return "Attention : " + detail;
    return text + " " + detail;
}

// An extended message: what its chunk carries, or the type of an Extended_Control.
std::string ExtendedDescription(const TPdPacket& packet) {
    const std::span<const uint32_t> objects(packet.Objects.data(), size_t(packet.ObjectCount()));
    // With no objects there is no extended header to read, so the description is left empty.
    if (objects.empty()) return {};
    const uint32_t header = objects[0];
    // An Extended_Control is named by its type only when that type is in 1..size-1. Type 0, or a
    // type past the table, falls through to the chunk reading below.
    if (packet.Is(TPdMessageType::ExtendedControl)) {
        const int type = ExtendedControlTypeOf(objects);
        if (type > 0 && size_t(type) < kExtendedControlTypeNames.size())
            return std::string(kExtendedControlTypeNames[size_t(type)]);
    }
    // The request flag is tested before the chunked flag, so a chunk request shows only its chunk
    // number. Example: chunked, chunk 2, data size 260 gives "Chunk 2, 260 bytes"; an unchunked
    // header shows the size alone.
    const std::string chunk = std::to_string(PdWordValue(pdf::kExtChunkNumber, header));
    if (PdWordValue(pdf::kExtRequestChunk, header)) return "Chunk Request " + chunk;
    const std::string size = std::to_string(PdWordValue(pdf::kExtDataSize, header)) + " bytes";
    if (PdWordValue(pdf::kExtChunked, header)) return "Chunk " + chunk + ", " + size;
    return size;
}

// Any action value past the table reads "Reserved".
std::string EprModeDescription(uint32_t eprmdo) {
    const uint32_t action = PdWordValue(pdf::kEprModeAction, eprmdo);
    return action < kEprModeActionNames.size() ? std::string(kEprModeActionNames[action]) : "Reserved";
}

// "报告耗电量" + voltage and current, the first object read as a Fixed PDO whatever its kind (the first
// object of a sink's capabilities is always its 5 V fixed supply).
std::string SinkCapabilitiesDescription(uint32_t pdo, int language) {
    return PickFilled(kSinkNeedsText,
                      {FormatMilli(FixedPdoVoltageMv(pdo), 2), FormatMilli(FixedPdoMaxCurrentMa(pdo), 2)},
                      language);
}

// TypeName is always the list name. The Description is chosen by type, and Objects[0] is read
// before the switch for the cases that use the first object. offered may be null.
void DescribeDataMessage(TPdPacket& packet, int type, int objectCount, const uint32_t* offered,
                         int language) {
    const uint32_t first = packet.Objects[0];
    packet.TypeName = std::string(DataMessageName(type));
    switch (type) {
        case 1:
            // The count comes from the header's object count, not from the objects themselves.
            packet.Description = PickFilled(kSourceCapCountText, {std::to_string(objectCount)}, language);
            break;
        case 2:
            // offered is passed through as it is and may be null.
            packet.Description = RequestDescription(first, offered, language);
            break;
        case 3:
            packet.Description = Pick(kBistText, language);
            break;
        case 4:
            packet.Description = SinkCapabilitiesDescription(first, language);
            break;
        case 5:
            packet.Description = Pick(kBatteryStatusText, language);
            break;
        case 6:
            packet.Description = Pick(kAlertText, language);
            break;
        case 7:
            packet.Description = Pick(kGetCountryInfoText, language);
            break;
        case PdMessageNumber(TPdMessageType::EprRequest):
            // Read by the offered object it points at, as the checker reads it; without the offer, by the
            // copy of the object it carries.
            packet.Description = RequestDescription(first,
                                                    offered           ? offered
                                                    : objectCount > 1 ? &packet.Objects[1]
                                                                      : nullptr,
                                                    language);
            break;
        case PdMessageNumber(TPdMessageType::EnterUsb):
            packet.Description = std::string(DataMessageName(type)) + " : " + EnterUsbDetail(first);
            break;
        case PdMessageNumber(TPdMessageType::EprMode):
            packet.Description = EprModeDescription(first);
            break;
        case PdMessageNumber(TPdMessageType::VendorDefined):
            packet.Description = VdmDescription(packet);
            break;
        // Every other type gets only its list name, which is empty for unnamed types such as 13
        // and 14.
        default:
            packet.Description = std::string(DataMessageName(type));
            break;
    }
}

// Copies only the tick span of the word it labels; the remaining TWaveSegment fields keep their
// defaults.
TWaveSegment NoteOver(const TWaveSegment& word, TColour colour, std::string label) {
    TWaveSegment note;
    note.StartTick = word.StartTick;
    note.EndTick = word.EndTick;
    note.Colour = colour;
    note.Label = std::move(label);
    return note;
}

}  // namespace

// An unknown type is shown in hex: type 25 gives "Unknown:19".
std::string ControlMessageName(int type) {
    if (const TMessageEntry* entry = FindControlMessage(type)) return std::string(entry->Name);
    return "Unknown:" + HexUpper(static_cast<uint32_t>(type), 2);
}

std::string_view DataMessageName(int type) {
    const TDataMessageNames* names = FindDataMessage(type);
    return names ? names->List : std::string_view();
}

std::string_view DataMessageTreeName(int type) {
    const TDataMessageNames* names = FindDataMessage(type);
    return names ? names->Tree : std::string_view();
}

// Numbers of 16 or more are SVID specific. A negative number is clamped to 0 and reads "Reserved";
// command 6 reads "Attention".
std::string_view VdmCommandName(int command) {
    if (command >= static_cast<int>(kVdmCommands.size())) return kSvidSpecificCommand;
    return kVdmCommands[static_cast<size_t>(std::max(command, 0))];
}

// Types 19..29 have empty names, and type 30 is "VDM Extended"; outside 0..30 an empty view is
// returned.
std::string_view ExtendedMessageName(int type) {
    if (type < 0 || size_t(type) >= kExtendedMessages.size()) return {};
    return kExtendedMessages[size_t(type)];
}

// The index i is passed along so the analysis can find the offer by the packet's position. Only
// Request and EPR Request packets are rewritten; all the others keep what they had.
void DescribeRequests(std::vector<TPdPacket>& packets, const TCaptureAnalysis& analysis, int language) {
    for (size_t i = 0; i < packets.size(); ++i) {
        TPdPacket& packet = packets[i];
        if (packet.Is(TPdMessageType::Request) || packet.Is(TPdMessageType::EprRequest))
            DescribeMessage(packet, analysis.OfferedObject(packet, static_cast<int>(i)), language);
    }
}

// Reset packets keep their fields unchanged. The class checks run extended first, then data, and
// everything else falls to the control table; an unknown control type gets kUnknownControlText and
// the TypeName "Unknown:xx".
void DescribeMessage(TPdPacket& packet, const uint32_t* offered, int language) {
    if (packet.IsReset()) return;
    const TPdHeader& h = packet.Head;
    const int type = PdMessageNumber(h.Type);
    if (h.Class == TPdMessageClass::Extended) {
        packet.TypeName = std::string(ExtendedMessageName(type));
        packet.Description = ExtendedDescription(packet);
        return;
    }
    if (h.Class == TPdMessageClass::Data) {
        DescribeDataMessage(packet, type, h.ObjectCount, offered, language);
        return;
    }
    packet.TypeName = ControlMessageName(type);
    const TMessageEntry* entry = FindControlMessage(type);
    packet.Description = Pick(entry ? entry->Description : kUnknownControlText, language);
}

// Resets, packets without wave words and extended packets get no notes. count is the smaller of
// the object count and the word count, so neither Objects nor objectWords is indexed past its end.
// Source Capabilities get one note per object that SourceCapabilityNote describes, a Request gets
// one note over its first object, each VDM object shows as "0x" plus eight hex digits, and all
// other types get none.
void AddObjectNotes(const TPdPacket& packet, const TWaveSegment* objectWords, int objectWordCount,
                    std::vector<TWaveSegment>& notes, const uint32_t* offered) {
    if (packet.IsReset() || objectWords == nullptr || packet.Head.Extended) return;
    const int count = std::min(packet.ObjectCount(), objectWordCount);
    if (count <= 0) return;
    switch (packet.Head.Type) {
        case TPdMessageType::SourceCapabilities:
            for (int i = 0; i < count; ++i) {
                if (auto text = SourceCapabilityNote(packet.Objects[static_cast<size_t>(i)])) {
                    notes.push_back(NoteOver(objectWords[i], kSourceCapNoteColour, std::move(*text)));
                }
            }
            break;
        case TPdMessageType::Request:
            notes.push_back(
                NoteOver(objectWords[0], kRequestNoteColour, RequestNote(packet.Objects[0], offered)));
            break;
        case TPdMessageType::VendorDefined:
            for (int i = 0; i < count; ++i) {
                notes.push_back(NoteOver(objectWords[i], kRequestNoteColour,
                                         "0x" + HexUpper(packet.Objects[static_cast<size_t>(i)], 8)));
            }
            break;
        default:
            break;
    }
}

}  // namespace tq
