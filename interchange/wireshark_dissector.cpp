#include "interchange/wireshark_dissector.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <vector>

#include "interchange/pcapng_export.h"
#include "pd/decode_lists.h"
#include "pd/extended_chunks.h"
#include "pd/message_fields.h"
#include "pd/message_rows.h"
#include "pd/pd_extended_decode.h"
#include "pd/pd_full_decode.h"
#include "pd/pd_header.h"
#include "pd/pd_message_names.h"
#include "pd/pd_object_tables.h"
#include "pd/pd_vdm_decode.h"

namespace tq {

namespace {

constexpr int kEnglish = 2;  // the dissector speaks English, whatever the program's language

// A table of the full decode under the name the script knows it by.
struct NamedTable {
    std::string Key;
    TPdTable Table;
};

std::string Slug(std::string_view text) {
    std::string slug;
    for (char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            slug += c;
        } else if (c >= 'A' && c <= 'Z') {
            slug += static_cast<char>(c - 'A' + 'a');
        } else if (!slug.empty() && slug.back() != '_') {
            slug += '_';
        }
    }
    while (!slug.empty() && slug.back() == '_') slug.pop_back();
    return slug;
}

// The display-filter name of a field of a table.
std::string FieldId(const NamedTable& table, const TPdBits& bits) {
    if (!bits.Id.empty()) return std::string(bits.Id);
    if (bits.Kind == TPdValue::Reserved) {
        return table.Key + ".reserved_" + std::to_string(bits.HighBit) + "_" + std::to_string(bits.LowBit) +
               (bits.Byte > 0 ? "_" + std::to_string(bits.Byte) : "");
    }
    return table.Key + "." + Slug(bits.Name);
}

constexpr TPdoType kPdoTypes[] = {TPdoType::Fixed,       TPdoType::Battery, TPdoType::Variable,
                                  TPdoType::SprPps,      TPdoType::EprAvs,  TPdoType::SprAvs,
                                  TPdoType::ReservedApdo};

std::string PdoKey(TPdoType type, bool sink) {
    return "pdo." + Slug(PdoTypeName(type)) + (sink ? ".snk" : ".src");
}

// The VDM header bits that choose its table: the VDM type and the major version (15..13).
int VdmHeaderCodeLow() {
    return pdf::kVdmVersionMajor.LowBit;
}
uint32_t VdmHeaderCodeMask() {
    return (1u << (pdf::kVdmType.HighBit - pdf::kVdmVersionMajor.LowBit + 1)) - 1;
}
uint32_t IdentityKeyMask() {
    return (1u << (IdentityLayoutHighBit() - IdentityLayoutLowBit() + 1)) - 1;
}

std::string ExtendedKey(int type) {
    return "ext." + Slug(PdMessageName(TPdMessageClass::Extended, type));
}

// Every table the script reads objects with, each once.
std::vector<NamedTable> Tables() {
    std::vector<NamedTable> tables = {
        {"header", PdHeaderTable()},
        {"header.cable", PdCableHeaderTable()},
        {"ext_header", PdExtendedHeaderTable()},
        {"bist", BistTable()},
        {"battery_status", BatteryStatusTable()},
        {"alert", AlertTable()},
        {"country_code", CountryCodeTable()},
        {"enter_usb", EnterUsbTable()},
        {"epr_mode", EprModeTable()},
        {"source_info", SourceInfoTable()},
        {"revision", RevisionTable()},
    };
    for (bool sink : {false, true}) {
        for (TPdoType type : kPdoTypes)
            tables.push_back({PdoKey(type, sink), PdoTable(PdoOfType(type), sink)});
    }
    for (TPdoType type : kPdoTypes) tables.push_back({"rdo." + Slug(PdoTypeName(type)), RequestTable(type)});
    for (int type = 0; type < 32; ++type) {
        const TPdTable table = ExtendedFieldTable(PdMessageTypeOf(TPdMessageClass::Extended, type));
        if (!table.empty()) tables.push_back({ExtendedKey(type), table});
    }
    // The VDM header's tables, every table a Discover Identity ACK's VDOs are read with and the tables
    // of the alternate modes' VDOs.
    auto addOnce = [&tables](TPdTable table) {
        if (table.empty()) return;
        for (const NamedTable& named : tables)
            if (named.Table.data() == table.data()) return;
        tables.push_back({"vdm.t" + std::to_string(tables.size()), table});
    };
    for (uint32_t code = 0; code <= VdmHeaderCodeMask(); ++code)
        addOnce(VdmHeaderTable(code << VdmHeaderCodeLow()));
    for (bool cable : {false, true})
        for (bool svdm1 : {false, true})
            for (uint32_t key = 0; key <= IdentityKeyMask(); ++key)
                for (const TIdentityVdo& vdo : IdentityVdoLayout(cable, svdm1, key << IdentityLayoutLowBit()))
                    addOnce(vdo.Table);
    addOnce(SvidsVdoTable());
    for (const TModeVdoChoice& choice : ModeVdoChoices()) addOnce(choice.Vdo.Table);
    return tables;
}

std::string LuaString(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        if (c == '\n') {
            quoted += "\\n";
            continue;
        }
        quoted += c;
    }
    return quoted + "\"";
}

std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

uint32_t FieldMask(const TPdBits& bits) {
    const int width = bits.HighBit - bits.LowBit + 1;
    return width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1) << bits.LowBit;
}

// The value names of a field: its list (values past it read as Other), the meaning of every value of
// a narrow field, or "No"/"Yes".
std::string ValueNames(const TPdBits& bits) {
    const int width = bits.HighBit - bits.LowBit + 1;
    std::map<uint32_t, std::string> names;
    if (bits.Kind == TPdValue::Flag) {
        names = {{0, "No"}, {1, "Yes"}};
    } else if (bits.Kind == TPdValue::Enum) {
        const uint32_t values = width <= 8 ? 1u << width : static_cast<uint32_t>(bits.Names.size());
        for (uint32_t v = 0; v < values; ++v) {
            names[v] = std::string(v < bits.Names.size() ? bits.Names[v] : bits.Other);
        }
    } else if (bits.MeaningOf != nullptr && width <= 8) {
        for (uint32_t v = 0; v < (1u << width); ++v) {
            const std::string meaning = bits.MeaningOf(v);
            if (!meaning.empty()) names[v] = meaning;
        }
    }
    if (names.empty()) return "nil";
    std::string lua = "{";
    for (const auto& [value, name] : names) lua += "[" + std::to_string(value) + "]=" + LuaString(name) + ",";
    return lua + "}";
}

const char* ProtoFieldType(const TPdBits& bits) {
    return bits.Width == 1 ? "uint8" : bits.Width == 2 ? "uint16" : "uint32";
}

const char* KindName(TPdValue kind) {
    switch (kind) {
        case TPdValue::Scaled:
            return "scaled";
        case TPdValue::Reserved:
            return "reserved";
        default:
            return "plain";
    }
}

// The ProtoField declarations and the table of every field, in table order.
std::string TableFields(const std::vector<NamedTable>& tables) {
    std::string lua = "-- Fields of the PD tables, by id.\n";
    std::set<std::string> declared;
    for (const NamedTable& table : tables) {
        for (const TPdBits& bits : table.Table) {
            const std::string id = FieldId(table, bits);
            if (!declared.insert(id).second) continue;
            const bool hex =
                bits.Kind == TPdValue::Hex || bits.Kind == TPdValue::Reserved || bits.Kind == TPdValue::Ascii;
            lua += "F[" + LuaString(id) + "] = ProtoField." + ProtoFieldType(bits) + "(" +
                   LuaString("usbpd." + id) + ", " + LuaString(bits.Name) + ", " +
                   (hex ? "base.HEX" : "base.DEC") + ", " + ValueNames(bits) + ", " + Hex(FieldMask(bits)) +
                   ")\n";
        }
    }
    lua += "\n-- The tables: where each field lies and how its value reads.\nlocal T = {}\n";
    for (const NamedTable& table : tables) {
        lua += "T[" + LuaString(table.Key) + "] = {\n";
        for (const TPdBits& bits : table.Table) {
            lua += "  {id=" + LuaString(FieldId(table, bits)) + ", byte=" + std::to_string(bits.Byte) +
                   ", width=" + std::to_string(bits.Width) + ", low=" + std::to_string(bits.LowBit) +
                   ", mask=" + Hex(FieldMask(bits) >> bits.LowBit) +
                   ", kind=" + LuaString(KindName(bits.Kind));
            if (bits.Kind == TPdValue::Scaled) {
                lua += ", step=" + std::to_string(bits.Step) + ", decimals=" + std::to_string(bits.Decimals) +
                       ", unit=" + LuaString(bits.Unit);
            }
            lua += "},\n";
        }
        lua += "}\n";
    }
    return lua;
}

std::string MessageNames() {
    std::string lua = "\n-- Message names by class and type (header bits 4..0).\nlocal names = {}\n";
    const std::pair<const char*, TPdMessageClass> classes[] = {
        {"control", TPdMessageClass::Control},
        {"data", TPdMessageClass::Data},
        {"extended", TPdMessageClass::Extended},
    };
    for (const auto& [key, kind] : classes) {
        lua += "names." + std::string(key) + " = {";
        for (int type = 0; type < 32; ++type) {
            lua += "[" + std::to_string(type) + "]=" + LuaString(PdMessageName(kind, type)) + ",";
        }
        lua += "}\n";
    }
    // A reset's name, as the full decode gives it.
    lua += "names.reset = {";
    for (int32_t sop : {kHardReset, kCableReset}) {
        TPdPacket reset;
        reset.SopKind = sop;
        lua += "[" + std::to_string(sop) + "]=" + LuaString(TPdDecoder().Decode(reset).Message) + ",";
    }
    return lua + "}\n";
}

// Which table reads the VDOs of an alternate mode's structured VDM, keyed "svid:command:type:cable"
// (cable 1 on SOP'/SOP'').
template <typename KeyOf>
std::string ModeVdoChoicesLua(const KeyOf& keyOf) {
    std::string lua = "local VDM_SVID_LOW, VDM_SVID_MASK = " + std::to_string(pdf::kVdmSvid.LowBit) + ", " +
                      Hex(FieldMask(pdf::kVdmSvid) >> pdf::kVdmSvid.LowBit) +
                      "\nlocal SVIDS_TABLE = " + LuaString(keyOf(SvidsVdoTable())) + "\nlocal mode_vdo = {";
    for (const TModeVdoChoice& choice : ModeVdoChoices()) {
        const std::string key = std::to_string(choice.Svid) + ":" + std::to_string(choice.Command) + ":" +
                                std::to_string(choice.CommandType) + ":" + (choice.Cable ? "1" : "0");
        lua += "[" + LuaString(key) + "]={" + LuaString(choice.Vdo.Name) + "," +
               LuaString(keyOf(choice.Vdo.Table)) + "},";
    }
    return lua + "}\n";
}

// Which table reads a VDM header (by its bits 15..13) and which the VDOs of a Discover Identity ACK
// (by where it was sent, its SVDM version and the ID Header's product types).
template <typename KeyOf>
std::string VdmChoices(const KeyOf& keyOf) {
    std::string lua = "local vdm_header_table = {";
    for (uint32_t code = 0; code <= VdmHeaderCodeMask(); ++code)
        lua += "[" + std::to_string(code) +
               "]=" + LuaString(keyOf(VdmHeaderTable(code << VdmHeaderCodeLow()))) + ",";
    lua += "}\nlocal VDM_CODE_LOW, VDM_CODE_MASK = " + std::to_string(VdmHeaderCodeLow()) + ", " +
           std::to_string(VdmHeaderCodeMask()) +
           "\nlocal ID_KEY_LOW, ID_KEY_MASK = " + std::to_string(IdentityLayoutLowBit()) + ", " +
           std::to_string(IdentityKeyMask()) +
           "\nlocal VDM_COMMAND_LOW, VDM_COMMAND_MASK = " + std::to_string(pdf::kVdmCommand.LowBit) + ", " +
           Hex(FieldMask(pdf::kVdmCommand) >> pdf::kVdmCommand.LowBit) +
           "\nlocal VDM_COMMAND_TYPE_LOW, VDM_COMMAND_TYPE_MASK = " +
           std::to_string(pdf::kVdmCommandType.LowBit) + ", " +
           Hex(FieldMask(pdf::kVdmCommandType) >> pdf::kVdmCommandType.LowBit) +
           "\nlocal VENDOR_DEFINED = " + std::to_string(PdMessageNumber(TPdMessageType::VendorDefined)) +
           "\n";
    // Each layout once; identity_layout[cable * 2 + svdm1][key] names it.
    std::vector<std::string> layouts;
    std::string index = "local identity_layout = {";
    for (int cable = 0; cable < 2; ++cable) {
        for (int svdm1 = 0; svdm1 < 2; ++svdm1) {
            index += "[" + std::to_string(cable * 2 + svdm1) + "]={";
            for (uint32_t key = 0; key <= IdentityKeyMask(); ++key) {
                std::string list = "{";
                for (const TIdentityVdo& vdo : IdentityVdoLayout(cable, svdm1, key << IdentityLayoutLowBit()))
                    list += "{" + LuaString(vdo.Name) + "," + LuaString(keyOf(vdo.Table)) + "},";
                list += "}";
                auto found = std::find(layouts.begin(), layouts.end(), list);
                if (found == layouts.end()) found = layouts.insert(layouts.end(), list);
                index += "[" + std::to_string(key) + "]=" + std::to_string(found - layouts.begin() + 1) + ",";
            }
            index += "},";
        }
    }
    lua += "local identity_layouts = {";
    for (const std::string& list : layouts) lua += list + ",";
    return lua + "}\n" + index + "}\n" + ModeVdoChoicesLua(keyOf);
}

// Which table reads a power object, by its bits 31..28; which reads a request, by what it points at.
std::string ObjectChoices() {
    std::string lua = "\n-- Power object tables by bits 31..28, request tables by the kind pointed at.\n";
    std::vector<NamedTable> tables = Tables();
    auto keyOf = [&](TPdTable table) {
        for (const NamedTable& named : tables) {
            if (named.Table.data() == table.data()) return named.Key;
        }
        return std::string();
    };
    for (bool sink : {false, true}) {
        lua += std::string("local pdo_") + (sink ? "snk" : "src") + " = {";
        for (uint32_t top = 0; top < 16; ++top) {
            lua += "[" + std::to_string(top) +
                   "]=" + LuaString(keyOf(PdoTable(top << pdf::kApdoType.LowBit, sink))) + ",";
        }
        lua += "}\n";
    }
    lua += "local extended_table = {";
    for (int type = 0; type < 32; ++type) {
        if (!ExtendedFieldTable(PdMessageTypeOf(TPdMessageClass::Extended, type)).empty())
            lua += "[" + std::to_string(type) + "]=" + LuaString(ExtendedKey(type)) + ",";
    }
    lua += "}\n";
    lua += VdmChoices(keyOf);
    lua += "local rdo_by_kind = {";
    for (TPdoType type : kPdoTypes) {
        lua += "[" + std::to_string(static_cast<int>(type) + 1) +
               "]=" + LuaString(keyOf(RequestTable(type))) + ",";
    }
    lua += "}\nlocal kind_names = {[0]=\"\",";
    for (TPdoType type : kPdoTypes) {
        lua += "[" + std::to_string(static_cast<int>(type) + 1) + "]=" + LuaString(PdoTypeName(type)) + ",";
    }
    lua += "}\n";
    // Data messages whose one object is read with one table.
    const std::pair<int, const char*> single[] = {
        {PdMessageNumber(TPdMessageType::Bist), "bist"},
        {PdMessageNumber(TPdMessageType::BatteryStatus), "battery_status"},
        {PdMessageNumber(TPdMessageType::Alert), "alert"},
        {PdMessageNumber(TPdMessageType::GetCountryInfo), "country_code"},
        {PdMessageNumber(TPdMessageType::EnterUsb), "enter_usb"},
        {PdMessageNumber(TPdMessageType::EprMode), "epr_mode"},
        {PdMessageNumber(TPdMessageType::SourceInfo), "source_info"},
        {PdMessageNumber(TPdMessageType::Revision), "revision"},
    };
    lua += "local single_object = {";
    for (const auto& [type, key] : single) lua += "[" + std::to_string(type) + "]=" + LuaString(key) + ",";
    lua += "}\nlocal SOURCE_CAPABILITIES, SINK_CAPABILITIES = " +
           std::to_string(PdMessageNumber(TPdMessageType::SourceCapabilities)) + ", " +
           std::to_string(PdMessageNumber(TPdMessageType::SinkCapabilities)) +
           "\nlocal REQUEST, EPR_REQUEST = " + std::to_string(PdMessageNumber(TPdMessageType::Request)) +
           ", " + std::to_string(PdMessageNumber(TPdMessageType::EprRequest)) +
           "\nlocal EPR_SOURCE_CAPABILITIES, EPR_SINK_CAPABILITIES = " +
           std::to_string(PdMessageNumber(TPdMessageType::EprSourceCapabilities)) + ", " +
           std::to_string(PdMessageNumber(TPdMessageType::EprSinkCapabilities)) +
           "\nlocal MAX_CHUNK = " + std::to_string(kMaxExtendedChunkBytes) + "\n";
    return lua;
}

constexpr const char* kPreamble =
    R"lua(-- tq740-usbpd.lua: Wireshark dissector for the USB PD packets of the TQ-740 companion program
-- ("tq740-cli export --pcapng", or "导出为pcapng…" in the message list), link type USER0.
-- Written from the program's PD field tables when the program was built; do not edit.
-- For one user: copy it into ~/.local/lib/wireshark/plugins/ ; for one run: tshark -X lua_script:FILE
local usbpd = Proto("usbpd", "USB Power Delivery")
local band, rshift = bit32.band, bit32.rshift
local F = {}

-- The pseudo-header in front of every packet.
F.version = ProtoField.uint8("usbpd.version", "Pseudo-header version")
local sop_names = {[0]="SOP", [1]="SOP'", [2]="SOP''", [3]="SOP'_Debug", [4]="SOP''_Debug", [5]="Hard Reset",
    [6]="Cable Reset"}
F.sop = ProtoField.uint8("usbpd.sop", "SOP", base.DEC, sop_names)
F.flags = ProtoField.uint8("usbpd.flags", "Flags", base.HEX)
F.crc_ok = ProtoField.bool("usbpd.crc_ok", "CRC ok", 8, nil, @CRC_OK@)
F.recovered = ProtoField.bool("usbpd.recovered", "Bits recovered", 8, nil, @RECOVERED@)
F.vbus_known = ProtoField.bool("usbpd.vbus_known", "VBUS sampled", 8, nil, @VBUS@)
F.cc2 = ProtoField.bool("usbpd.cc2", "On CC2", 8, nil, @CC2@)
F.damaged = ProtoField.bool("usbpd.damaged", "Damaged frame", 8, nil, @DAMAGED@)
F.points_at = ProtoField.uint8("usbpd.points_at", "Request points at", base.DEC, @KIND_NAMES@)
F.vbus_mv = ProtoField.uint16("usbpd.vbus_mv", "VBUS (mV)")
F.duration = ProtoField.uint16("usbpd.duration", "Length on the line (0.1 us)")
F.msg = ProtoField.string("usbpd.msg", "Message")
F.object = ProtoField.uint32("usbpd.object", "Data object", base.HEX)
F.data = ProtoField.bytes("usbpd.data", "Data")
F.reassembled = ProtoField.bytes("usbpd.reassembled", "Reassembled data block")
F.chunks = ProtoField.uint8("usbpd.reassembled.chunks", "Chunks")
F.crc = ProtoField.uint32("usbpd.crc", "CRC", base.HEX)

-- What was read of a damaged frame, and why the reading stopped.
local DAMAGED_FRAME = @DAMAGED_FRAME@
local stop_names = @STOP_NAMES@
F.damaged_symbols = ProtoField.uint16("usbpd.damaged.symbols", "Symbols read")
F.damaged_words = ProtoField.uint8("usbpd.damaged.words", "Whole data words read")
F.damaged_stop = ProtoField.uint8("usbpd.damaged.stop", "Reading stopped", base.DEC, stop_names)

-- What is wrong with a malformed packet: each is marked malformed (filter _ws.malformed or
-- _ws.expert, or usbpd.malformed.*) and says what is wrong.
local E = {
  short = ProtoExpert.new("usbpd.malformed.short", "Packet too short", expert.group.MALFORMED, expert.severity.ERROR),
  sop = ProtoExpert.new("usbpd.malformed.sop", "Unknown SOP kind", expert.group.MALFORMED, expert.severity.ERROR),
  count = ProtoExpert.new("usbpd.malformed.count", "Object count and length disagree", expert.group.MALFORMED,
    expert.severity.ERROR),
  ext = ProtoExpert.new("usbpd.malformed.extended", "Extended header and data disagree", expert.group.MALFORMED,
    expert.severity.ERROR),
  damaged = ProtoExpert.new("usbpd.malformed.damaged", "Damaged frame", expert.group.MALFORMED,
    expert.severity.ERROR),
}
usbpd.experts = {E.short, E.sop, E.count, E.ext, E.damaged}
)lua";

constexpr const char* kDissector = R"lua(
usbpd.fields = (function() local list = {} for _, f in pairs(F) do list[#list + 1] = f end return list end)()

local function scaled_text(e, value)
  local milli = value * e.step
  return string.format(" (%." .. e.decimals .. "f %s)", milli / 1000, e.unit)
end

-- Adds the fields of table key for the bytes at offset (up to limit, the whole packet when nil); a
-- reserved field only when it is not zero.
local function add_table(tree, tvb, offset, key, limit)
  for _, e in ipairs(T[key]) do
    if offset + e.byte + e.width <= (limit or tvb:len()) then
      local range = tvb(offset + e.byte, e.width)
      local value = band(rshift(range:le_uint(), e.low), e.mask)
      if e.kind ~= "reserved" or value ~= 0 then
        local item = tree:add_le(F[e.id], range)
        if e.kind == "scaled" then item:append_text(scaled_text(e, value)) end
      end
    end
  end
end

local function add_object(tree, tvb, offset, label, key)
  local node = tree:add_le(F.object, tvb(offset, 4))
  node:prepend_text(label .. " ")
  if key ~= nil and key ~= "" then add_table(node, tvb, offset, key) end
  return node
end

-- A Vendor_Defined message: its header, the VDOs of a Discover Identity ACK (command 1, ACK 1) by
-- the layout the ID Header's product types choose, a Discover SVIDs ACK's SVIDs, the VDOs of an alternate mode's commands by the
-- table their SVID, command, command type and SOP choose; other VDOs as words.
local function add_vdm(root, tvb, count, sop)
  local header = tvb(10, 4):le_uint()
  add_object(root, tvb, 10, "VDM Header", vdm_header_table[band(rshift(header, VDM_CODE_LOW), VDM_CODE_MASK)])
  local structured = vdm_header_table[band(rshift(header, VDM_CODE_LOW), VDM_CODE_MASK)] ~= vdm_header_table[0]
  local command = band(rshift(header, VDM_COMMAND_LOW), VDM_COMMAND_MASK)
  local command_type = band(rshift(header, VDM_COMMAND_TYPE_LOW), VDM_COMMAND_TYPE_MASK)
  local ack = command_type == 1
  local layout = {}
  local mode = nil
  if structured then
    local svid = band(rshift(header, VDM_SVID_LOW), VDM_SVID_MASK)
    local cable = (sop == 1 or sop == 2) and "1" or "0"
    mode = mode_vdo[svid .. ":" .. command .. ":" .. command_type .. ":" .. cable]
  end
  if structured and command == 1 and ack and count > 1 then
    local cable = (sop == 1 or sop == 2) and 2 or 0
    local svdm1 = band(rshift(header, VDM_CODE_LOW), 3) == 0 and 1 or 0
    local key = band(rshift(tvb(14, 4):le_uint(), ID_KEY_LOW), ID_KEY_MASK)
    layout = identity_layouts[identity_layout[cable + svdm1][key]]
  end
  for i = 1, count - 1 do
    local vdo = layout[i] or mode
    if structured and command == 2 and ack then vdo = {"SVIDs " .. i, SVIDS_TABLE} end
    if vdo ~= nil then
      add_object(root, tvb, 10 + 4 * i, vdo[1], vdo[2])
    else
      add_object(root, tvb, 10 + 4 * i, "VDO " .. i, nil)
    end
  end
end

local function add_data_objects(root, tvb, pinfo, mtype, count, points_at, sop)
  if mtype == VENDOR_DEFINED then return add_vdm(root, tvb, count, sop) end
  for i = 0, count - 1 do
    local offset = 10 + 4 * i
    local word = tvb(offset, 4):le_uint()
    local top = rshift(word, @PDO_TYPE_LOW@)
    if mtype == SOURCE_CAPABILITIES or mtype == SINK_CAPABILITIES then
      add_object(root, tvb, offset, "PDO " .. (i + 1), mtype == SINK_CAPABILITIES and pdo_snk[top] or pdo_src[top])
    elseif (mtype == REQUEST or mtype == EPR_REQUEST) and i == 0 then
      local node = add_object(root, tvb, offset, "RDO", rdo_by_kind[points_at] or rdo_by_kind[1])
      node:append_text(" (points at " .. (kind_names[points_at] or "") .. ")")
    elseif mtype == EPR_REQUEST and i == 1 then
      add_object(root, tvb, offset, "Requested PDO (copy)", pdo_src[top])
    elseif i == 0 and single_object[mtype] ~= nil then
      add_object(root, tvb, offset, "Object", single_object[mtype])
    else
      add_object(root, tvb, offset, "Object " .. (i + 1), nil)
    end
  end
end

-- An extended message's header against the bytes it came with: an unchunked block must fit, a chunk
-- must lie within its block (MaxExtendedMsgLen bytes in chunks of MaxExtendedMsgChunkLen).
local function check_extended(root, tvb, count)
  local ext_header = tvb(10, 2):le_uint()
  local size = band(ext_header, @SIZE_MASK@)
  local chunk = band(rshift(ext_header, @CHUNK_LOW@), @CHUNK_MASK@)
  local chunked = band(rshift(ext_header, @CHUNKED_LOW@), 1) == 1
  local request = band(rshift(ext_header, @REQUEST_CHUNK_LOW@), 1) == 1
  if size > @MAX_EXTENDED@ then
    root:add_proto_expert_info(E.ext, "Data Size " .. size .. " is beyond " .. @MAX_EXTENDED@ .. " bytes")
  elseif not chunked and size > count * 4 - 2 then
    root:add_proto_expert_info(E.ext, "Data Size " .. size .. " in " .. (count * 4 - 2) .. " bytes")
  elseif chunked and not request and chunk * @CHUNK_BYTES@ >= math.max(size, 1) then
    root:add_proto_expert_info(E.ext, "Chunk " .. chunk .. " lies beyond a block of " .. size .. " bytes")
  end
end

-- Who sent a message and to whom, for the Source and Destination columns: on SOP the power and data
-- roles of its header; on SOP' and SOP'' the cable plug or the port (the same header bit says which).
local function ends(header, sop)
  local role = band(rshift(header, @POWER_ROLE_LOW@), 1) == 1
  if sop == 0 then
    local dfp = band(rshift(header, @DATA_ROLE_LOW@), 1) == 1
    return (role and "Source" or "Sink") .. (dfp and " (DFP)" or " (UFP)"),
           (role and "Sink" or "Source") .. (dfp and " (UFP)" or " (DFP)")
  end
  local plug = (sop == 2 or sop == 4) and "Cable plug (SOP'')" or "Cable plug"
  if role then return plug, "Port" end
  return "Port", plug
end

-- Chunked extended messages put together again. Lua has no hold of Wireshark's reassembly tables, so
-- the script keeps its own: on the first pass over the file the chunks of one message (by interface,
-- SOP, sender and type) are collected in frame order, and the frame of the last chunk keeps the whole
-- data block for every later look at it.
local interface_id = Field.new("frame.interface_id")
local chunks_under_way = {}
local reassembled = {}

local function take_chunk(tvb, pinfo, sop, header, mtype, ext_header, count)
  if not pinfo.visited then
    local number = band(rshift(ext_header, @CHUNK_LOW@), @CHUNK_MASK@)
    local size = band(ext_header, @SIZE_MASK@)
    local bytes = math.min(MAX_CHUNK, size - MAX_CHUNK * number, count * 4 - 2)
    if band(ext_header, @REQUEST_CHUNK@) ~= 0 or bytes <= 0 then return nil end
    local id = interface_id()
    local key = table.concat({id and tostring(id.value) or "0", sop, band(rshift(header, @POWER_ROLE_LOW@), 1), mtype}, ":")
    if number == 0 then chunks_under_way[key] = {size=size, parts={}} end
    local state = chunks_under_way[key]
    if state == nil or state.size ~= size then return nil end
    state.parts[number] = tvb(12, bytes):bytes()
    local whole = ByteArray.new()
    local chunks = math.ceil(size / MAX_CHUNK)
    for n = 0, chunks - 1 do
      if state.parts[n] == nil then return nil end
      whole:append(state.parts[n])
    end
    chunks_under_way[key] = nil
    reassembled[pinfo.number] = {block=whole, chunks=chunks}
  end
  return reassembled[pinfo.number]
end

-- The data block of a message sent in more than one chunk, read as a whole: power objects for the EPR
-- capabilities, the block's table for the others.
local function add_reassembled(root, pinfo, mtype, whole)
  local block = whole.block:tvb("Reassembled data block")
  local node = root:add(F.reassembled, block())
  node:add(F.chunks, block(0, 0), whole.chunks)
  if mtype == EPR_SOURCE_CAPABILITIES or mtype == EPR_SINK_CAPABILITIES then
    for i = 0, math.floor(block:len() / 4) - 1 do
      local word = block(4 * i, 4):le_uint()
      local top = rshift(word, @PDO_TYPE_LOW@)
      local label = "PDO " .. (i + 1) .. (word == 0 and " (unused)" or "")
      add_object(node, block, 4 * i, label,
                 word ~= 0 and (mtype == EPR_SINK_CAPABILITIES and pdo_snk[top] or pdo_src[top]) or nil)
    end
  elseif extended_table[mtype] ~= nil then
    add_table(node, block, 0, extended_table[mtype])
  end
  pinfo.cols.info:append(" [reassembled from " .. whole.chunks .. " chunks]")
end

-- A transmission that broke off after its SOP: what was read of it and why the reading stopped, in the
-- Info column and the protocol's line, marked like a malformed packet.
local function dissect_damaged(tvb, pinfo, root, sop)
  local parts = {sop_names[sop] or ("SOP kind " .. sop)}
  if tvb:len() >= 14 then
    local header = tvb(12, 2):le_uint()
    parts[#parts + 1] = string.format("header 0x%04X", header)
    pinfo.cols.src, pinfo.cols.dst = ends(header, sop)
  end
  if tvb:len() >= 12 then
    parts[#parts + 1] = tvb(8, 2):le_uint() .. " symbols"
    local stop = tvb(11, 1):uint()
    parts[#parts + 1] = stop_names[stop] or ("stop code " .. stop)
  end
  local text = DAMAGED_FRAME .. ": " .. table.concat(parts, ", ")
  pinfo.cols.info = text
  root:append_text(", " .. text)
  root:add_proto_expert_info(E.damaged, text)
  if tvb:len() < 12 then
    root:add_proto_expert_info(E.short, "A damaged frame without what was read: " .. tvb:len() .. " bytes")
    return tvb:len()
  end
  local read = root:add(tvb(8, 4), "What was read")
  read:add_le(F.damaged_symbols, tvb(8, 2))
  read:add(F.damaged_words, tvb(10, 1))
  read:add(F.damaged_stop, tvb(11, 1))
  if tvb:len() >= 14 then
    local header_node = root:add(tvb(12, 2), string.format("Header: 0x%04X", tvb(12, 2):le_uint()))
    add_table(header_node, tvb, 12, sop == 0 and "header" or "header.cable")
  end
  if tvb:len() ~= 12 and tvb:len() ~= 14 then
    root:add_proto_expert_info(E.count, "A damaged frame holds what was read and at most a header: " ..
      tvb:len() .. " bytes")
  end
  return tvb:len()
end

function usbpd.dissector(tvb, pinfo, tree)
  pinfo.cols.protocol = "USB PD"
  local root = tree:add(usbpd, tvb())
  if tvb:len() < 8 then
    root:add_proto_expert_info(E.short, "Shorter than the 8-byte pseudo-header: " .. tvb:len() .. " bytes")
    return tvb:len()
  end
  local capture = root:add(tvb(0, 8), "Capture")
  capture:add(F.version, tvb(0, 1))
  capture:add(F.sop, tvb(1, 1))
  local flags = capture:add(F.flags, tvb(2, 1))
  flags:add(F.crc_ok, tvb(2, 1))
  flags:add(F.recovered, tvb(2, 1))
  flags:add(F.vbus_known, tvb(2, 1))
  flags:add(F.cc2, tvb(2, 1))
  flags:add(F.damaged, tvb(2, 1))
  capture:add(F.points_at, tvb(3, 1))
  if band(tvb(2, 1):uint(), @VBUS@) ~= 0 then capture:add_le(F.vbus_mv, tvb(4, 2)) end
  capture:add_le(F.duration, tvb(6, 2))
  local sop = tvb(1, 1):uint()
  if band(tvb(2, 1):uint(), @DAMAGED@) ~= 0 then return dissect_damaged(tvb, pinfo, root, sop) end
  if names.reset[sop] ~= nil then
    root:add(F.msg, tvb(1, 1), names.reset[sop])
    pinfo.cols.info = names.reset[sop]
    return tvb:len()
  end
  if sop > 6 then root:add_proto_expert_info(E.sop, "SOP kind " .. sop .. " is none the program writes") end
  if tvb:len() < 14 then
    root:add_proto_expert_info(E.short, "No room for a message header and CRC: " .. tvb:len() .. " bytes")
    return tvb:len()
  end
  local header = tvb(8, 2):le_uint()
  local count = band(rshift(header, @COUNT_LOW@), @COUNT_MASK@)
  local mtype = band(header, @TYPE_MASK@)
  local class = band(header, @EXTENDED_MASK@) ~= 0 and "extended" or (count > 0 and "data" or "control")
  local name = names[class][mtype]
  root:add(F.msg, tvb(8, 2), name)
  pinfo.cols.info = name
  pinfo.cols.src, pinfo.cols.dst = ends(header, sop)
  local header_node = root:add(tvb(8, 2), string.format("Header: 0x%04X", header))
  add_table(header_node, tvb, 8, sop == 0 and "header" or "header.cable")
  if 10 + 4 * count + 4 ~= tvb:len() then
    root:add_proto_expert_info(E.count, "The header says " .. count .. " objects; the packet holds " ..
      (tvb:len() - 14) .. " bytes between header and CRC")
    if 10 + 4 * count + 4 > tvb:len() then return tvb:len() end
  end
  if class == "data" then
    add_data_objects(root, tvb, pinfo, mtype, count, tvb(3, 1):uint(), sop)
  elseif class == "extended" and count > 0 then
    local ext = root:add(tvb(10, 2), "Extended header")
    add_table(ext, tvb, 10, "ext_header")
    check_extended(root, tvb, count)
    if count * 4 > 2 then
      local data = root:add(F.data, tvb(12, count * 4 - 2))
      -- The block's fixed fields, as far as they lie in this packet: the first chunk, or the whole block.
      local ext_header = tvb(10, 2):le_uint()
      local chunk = band(rshift(ext_header, @CHUNK_LOW@), @CHUNK_MASK@)
      local size = math.min(band(ext_header, @SIZE_MASK@), count * 4 - 2)
      if extended_table[mtype] ~= nil and chunk == 0 then add_table(data, tvb, 12, extended_table[mtype], 12 + size) end
      local whole = band(ext_header, @CHUNKED@) ~= 0 and take_chunk(tvb, pinfo, sop, header, mtype, ext_header, count)
      if whole and whole.chunks > 1 then add_reassembled(root, pinfo, mtype, whole) end
    end
  end
  root:add_le(F.crc, tvb(10 + 4 * count, 4))
  return tvb:len()
end

DissectorTable.get("wtap_encap"):add(wtap_encaps.USER0, usbpd)
)lua";

void Replace(std::string& text, std::string_view mark, const std::string& value) {
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, mark.size(), value);
}

std::string WithFlags(std::string text) {
    const std::pair<const char*, uint8_t> flags[] = {{"@CRC_OK@", kPdFlagCrcOk},
                                                     {"@RECOVERED@", kPdFlagRecovered},
                                                     {"@VBUS@", kPdFlagVbus},
                                                     {"@CC2@", kPdFlagCc2},
                                                     {"@DAMAGED@", kPdFlagDamaged}};
    for (const auto& [mark, value] : flags) Replace(text, mark, Hex(value));
    // A damaged frame's texts, as the program's English list shows them.
    Replace(text, "@DAMAGED_FRAME@", LuaString(DamagedFrameType(kEnglish)));
    std::string stops = "{";
    for (const TPdDamagedStop& stop : kPdDamagedStops)
        stops += "[" + std::to_string(stop.Code) + "]=" + LuaString(FrameStopText(stop.Stop, kEnglish)) + ",";
    Replace(text, "@STOP_NAMES@", stops + "}");
    // Where the extended header keeps its chunk number and data size, from their table entries.
    Replace(text, "@CHUNK_LOW@", std::to_string(pdf::kExtChunkNumber.LowBit));
    Replace(text, "@CHUNK_MASK@", Hex(FieldMask(pdf::kExtChunkNumber) >> pdf::kExtChunkNumber.LowBit));
    Replace(text, "@SIZE_MASK@", Hex(FieldMask(pdf::kExtDataSize)));
    Replace(text, "@CHUNKED_LOW@", std::to_string(pdf::kExtChunked.LowBit));
    Replace(text, "@REQUEST_CHUNK_LOW@", std::to_string(pdf::kExtRequestChunk.LowBit));
    Replace(text, "@MAX_EXTENDED@", std::to_string(kMaxExtendedMessageBytes));
    Replace(text, "@CHUNK_BYTES@", std::to_string(kMaxExtendedChunkBytes));
    Replace(text, "@CHUNKED@", Hex(FieldMask(pdf::kExtChunked)));
    Replace(text, "@REQUEST_CHUNK@", Hex(FieldMask(pdf::kExtRequestChunk)));
    Replace(text, "@POWER_ROLE_LOW@", std::to_string(pdf::kHeaderPowerRole.LowBit));
    Replace(text, "@DATA_ROLE_LOW@", std::to_string(pdf::kHeaderDataRole.LowBit));
    // The names of what a request points at, for the pseudo-header's byte 3.
    std::string kinds = "{[0]=\"not a request\",";
    for (TPdoType type : kPdoTypes)
        kinds += "[" + std::to_string(static_cast<int>(type) + 1) + "]=" + LuaString(PdoTypeName(type)) + ",";
    Replace(text, "@KIND_NAMES@", kinds + "}");
    // Where the header keeps the object count and message type, and the bits that pick a power object's
    // table.
    Replace(text, "@COUNT_LOW@", std::to_string(pdf::kHeaderObjectCount.LowBit));
    Replace(text, "@COUNT_MASK@", Hex(FieldMask(pdf::kHeaderObjectCount) >> pdf::kHeaderObjectCount.LowBit));
    Replace(text, "@TYPE_MASK@", Hex(FieldMask(pdf::kHeaderMessageType)));
    Replace(text, "@PDO_TYPE_LOW@", std::to_string(pdf::kApdoType.LowBit));
    Replace(text, "@EXTENDED_MASK@", Hex(FieldMask(pdf::kHeaderExtended)));
    return text;
}

}  // namespace

std::string WiresharkDissectorLua() {
    return WithFlags(kPreamble) + TableFields(Tables()) + MessageNames() + ObjectChoices() +
           WithFlags(kDissector);
}

}  // namespace tq
