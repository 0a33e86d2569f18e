#include "pd/message_catalogue.h"

#include <algorithm>

#include "misc/number_text.h"
#include "pd/power_objects.h"

namespace tq {

namespace {

struct TMessageEntry {
    std::string_view Name;  // empty: no entry
    std::string_view Description;
};

// Control messages by type; types past the end or with an empty name are unknown.
constexpr std::array<TMessageEntry, 22> kControlMessages = {{
    {"", ""},
    {"GoodCRC", "CRC校验正确"},
    {"GotoMin", "GotoMin"},
    {"Accept", "电源接受请求"},
    {"Reject", "电源拒绝请求"},
    {"Ping", "Ping"},
    {"PS RDY", "电源输出准备好"},
    {"Get Source Cap", "获取电源供电能力"},
    {"Get Sink Cap", "获取耗电量"},
    {"DR Swap", "DR Swap"},
    {"PR Swap", "PR Swap"},
    {"Vconn Swap", "Vconn Swap"},
    {"WAIT", "WAIT"},
    {"Soft Reset", "软复位"},
    {"", ""},
    {"", ""},
    {"Not Supported", "不支持"},
    {"Get Source Cap Ext", "Get Source Cap Ext"},
    {"Get Status", "Get Status"},
    {"FR Swap", "FR Swap"},
    {"Get PPS Status", "读取PPS状态"},
    {"Get Country Codes", "Get Country Codes"},
}};

constexpr std::string_view kUnknownControlDescription = "未定义的指令";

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
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"VDM", "Vendor Defined"},
}};

const TDataMessageNames* FindDataMessage(int type) {
    if (type < 0 || type >= static_cast<int>(kDataMessages.size())) return nullptr;
    return &kDataMessages[static_cast<size_t>(type)];
}

// Structured VDM commands by command number; 7 .. 15 are reserved, 16 and above SVID specific.
constexpr std::array<std::string_view, 16> kVdmCommands = {
    "Reserved",  "Discover Identity", "Discover SVIDs", "Discover Modes", "Enter Mode", "Exit Mode",
    "Attention", "Reserved",          "Reserved",       "Reserved",       "Reserved",   "Reserved",
    "Reserved",  "Reserved",          "Reserved",       "Reserved"};
constexpr std::string_view kSvidSpecificCommand = "SVID Specific Commands";

const TMessageEntry* FindControlMessage(int type) {
    if (type < 0 || type >= static_cast<int>(kControlMessages.size())) return nullptr;
    const TMessageEntry& entry = kControlMessages[static_cast<size_t>(type)];
    return entry.Name.empty() ? nullptr : &entry;
}

std::string VdmDescription(uint32_t vdmHeader) {
    if ((vdmHeader & 0x8000) == 0) return "Unstructured VDM Header";
    return std::string(VdmCommandName(static_cast<int>(vdmHeader & 0x1F))) + " : " +
           std::string(VdmCommandTypeNames[(vdmHeader >> 6) & 3]);
}

// "报告耗电量" + voltage and current, the first object read as a Fixed PDO whatever its kind.
std::string SinkCapabilitiesDescription(uint32_t pdo) {
    return "报告耗电量" + FormatMilli(FixedPdoVoltageMv(pdo), 2) + "V/" +
           FormatMilli(FixedPdoMaxCurrentMa(pdo), 2) + "A";
}

void DescribeDataMessage(TPdPacket& packet, int type, int objectCount) {
    const uint32_t first = packet.Objects[0];
    packet.TypeName = std::string(DataMessageName(type));
    switch (type) {
        case 1:
            packet.Description = "收到" + std::to_string(objectCount) + "个供电能力数据包";
            break;
        case 2:
            packet.Description = RequestDescription(first);
            break;
        case 3:
            packet.Description = "测试模式";
            break;
        case 4:
            packet.Description = SinkCapabilitiesDescription(first);
            break;
        case 5:
            packet.Description = "电池状态";
            break;
        case 6:
            packet.Description = "报警";
            break;
        case 7:
            packet.Description = "取国家信息";
            break;
        case kVendorDefinedType:
            packet.Description = VdmDescription(first);
            break;
        default:
            packet.Description.clear();
            break;
    }
}

TWaveSegment NoteOver(const TWaveSegment& word, TColour colour, std::string label) {
    TWaveSegment note;
    note.StartTick = word.StartTick;
    note.EndTick = word.EndTick;
    note.Colour = colour;
    note.Label = std::move(label);
    return note;
}

}  // namespace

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

std::string_view VdmCommandName(int command) {
    if (command >= static_cast<int>(kVdmCommands.size())) return kSvidSpecificCommand;
    return kVdmCommands[static_cast<size_t>(std::max(command, 0))];
}

void DescribeMessage(TPdPacket& packet) {
    if (packet.IsReset()) return;
    const int type = MessageType(packet.Header);
    const int objectCount = HeaderObjectCount(packet.Header);
    if (objectCount != 0) {
        DescribeDataMessage(packet, type, objectCount);
        return;
    }
    packet.TypeName = ControlMessageName(type);
    const TMessageEntry* entry = FindControlMessage(type);
    packet.Description = std::string(entry ? entry->Description : kUnknownControlDescription);
}

void AddObjectNotes(const TPdPacket& packet, const TWaveSegment* objectWords, int objectWordCount,
                    std::vector<TWaveSegment>& notes) {
    if (packet.IsReset() || objectWords == nullptr) return;
    const int count = std::min(packet.ObjectCount(), objectWordCount);
    if (count <= 0) return;
    switch (MessageType(packet.Header)) {
        case kSourceCapabilitiesType:
            for (int i = 0; i < count; ++i) {
                if (auto text = SourceCapabilityNote(packet.Objects[static_cast<size_t>(i)])) {
                    notes.push_back(NoteOver(objectWords[i], kSourceCapNoteColour, std::move(*text)));
                }
            }
            break;
        case kRequestType:
            notes.push_back(NoteOver(objectWords[0], kRequestNoteColour, RequestNote(packet.Objects[0])));
            break;
        case kVendorDefinedType:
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
