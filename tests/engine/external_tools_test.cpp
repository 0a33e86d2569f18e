// The files written for other tools, read by those tools: tshark with the generated dissector reads
// the pcapng export field for field as the program decodes it, and sigrok-cli's USB PD decoder finds
// the program's messages in the written sigrok sessions and value change dumps. Each test is skipped
// (with a message) when its tool is not installed; scripts/install-deps.sh installs both.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "capture/capture_record.h"
#include "files/capture_file.h"
#include "interchange/message_export.h"
#include "interchange/pcapng_export.h"
#include "interchange/recording_export.h"
#include "interchange/wireshark_dissector.h"
#include "pd/message_fields.h"
#include "pd/pd_fields.h"
#include "tests/engine/temp_folder.h"
#include "tests/support/alt_mode_session.h"
#include "tests/support/json_reader.h"
#include "tests/support/pd_session.h"

namespace tq {
namespace {

using testing::Json;
using testing::TempFolder;

const std::filesystem::path kCaptures = std::filesystem::path(TQ740_SOURCE_DIR) / "captures";
const char* const kCaptureNames[] = {"negotiation-20v", "phone-get-source-cap-ext", "hard-reset"};

bool Installed(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

#define SKIP_WITHOUT(tool) \
    if (!Installed(tool)) GTEST_SKIP() << tool " is not installed (scripts/install-deps.sh installs it)"

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Standard output of a shell command (its standard error is dropped).
std::string Output(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>/dev/null").c_str(), "r"), pclose);
    std::string out;
    char buffer[4096];
    size_t got = 0;
    while (pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) out.append(buffer, got);
    return out;
}

TCaptureRecord RealCapture(const std::string& name) {
    CaptureReadResult read = ReadCaptureFile(kCaptures / (name + ".pdw"));
    EXPECT_EQ(read.Status, CaptureReadStatus::Ok) << name;
    return BuildCaptureRecord(read.Capture);
}

std::string Hex(uint32_t value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// A message as a line: header and objects in hex, or the reset.
std::vector<std::string> ProgramMessages(const TCaptureRecord& record) {
    std::vector<std::string> lines;
    for (const TPdPacket& packet : record.DecodeLists.Packets) {
        if (packet.IsReset()) {
            lines.push_back(packet.SopKind == kHardReset ? "Hard_Reset" : "Cable_Reset");
            continue;
        }
        std::string line = Hex(packet.Header, 4);
        for (int k = 0; k < packet.ObjectCount(); ++k)
            line += " " + Hex(packet.Objects[static_cast<size_t>(k)], 8);
        lines.push_back(line);
    }
    return lines;
}

// sigrok-cli's USB PD decoder on a recording: the messages it finds whole (no warning: CRC good, EOP
// seen) and the resets, as lines.
std::vector<std::string> SigrokMessages(const std::string& input, const std::string& channel) {
    const std::string out = Output("sigrok-cli " + input + " -P usb_power_delivery:cc1=" + channel +
                                   " -A usb_power_delivery=header:data:warnings:text");
    std::vector<std::string> lines;
    bool damaged = false;
    auto close = [&] {
        if (damaged && !lines.empty()) lines.pop_back();
        damaged = false;
    };
    std::istringstream in(out);
    std::string line;
    auto upper = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    while (std::getline(in, line)) {
        const size_t colon = line.find(": ");
        if (colon == std::string::npos) continue;
        const std::string text = line.substr(colon + 2);
        if (text.rfind("H:", 0) == 0) {
            close();
            lines.push_back(upper(text.substr(2)));
        } else if (text.size() > 3 && text[0] == '[' && text.find(']') != std::string::npos) {
            if (!lines.empty()) lines.back() += " " + upper(text.substr(text.find(']') + 1));
        } else if (text.find("HRST") != std::string::npos || text.find("CRST") != std::string::npos) {
            close();
            lines.push_back(text.find("HRST") != std::string::npos ? "Hard_Reset" : "Cable_Reset");
        } else {
            damaged = true;  // a warning about the message under way
        }
    }
    close();
    return lines;
}

// Whole messages sigrok-cli's decoder finds that the program's decoder does not (none now), and
// those only the program's second reading finds (the source's skewed GoodCRC and Accept of the first
// Request, CRC right); allowed, and any other difference fails.
const std::map<std::string, std::vector<std::string>> kOnlySigrokFinds = {};
const std::map<std::string, std::vector<std::string>> kOnlyProgramFinds = {{"hard-reset", {"0321", "07A3"}}};

void ExpectSameMessages(const std::vector<std::string>& sigrok, const std::vector<std::string>& program,
                        const std::vector<std::string>& allowed,
                        const std::vector<std::string>& programOnly = {}) {
    size_t s = 0, p = 0;
    while (s < sigrok.size() || p < program.size()) {
        if (s < sigrok.size() && p < program.size() && sigrok[s] == program[p]) {
            ++s, ++p;
        } else if (s < sigrok.size() &&
                   std::find(allowed.begin(), allowed.end(), sigrok[s]) != allowed.end()) {
            ++s;
        } else if (p < program.size() &&
                   std::find(programOnly.begin(), programOnly.end(), program[p]) != programOnly.end()) {
            ++p;
        } else {
            ADD_FAILURE() << "sigrok-cli: " << (s < sigrok.size() ? sigrok[s] : "(none)")
                          << ", the program: " << (p < program.size() ? program[p] : "(none)") << " (message "
                          << p + 1 << ")";
            return;
        }
    }
}

TEST(SigrokCli, DecoderFindsTheProgramsMessagesInWrittenSessionsAndDumps) {
    SKIP_WITHOUT("sigrok-cli");
    TempFolder folder;
    for (const char* name : kCaptureNames) {
        SCOPED_TRACE(name);
        const TCaptureRecord record = RealCapture(name);
        const std::string channel = record.Header.CcLine == 1 ? "CC2" : "CC1";
        const std::filesystem::path session = folder / (std::string(name) + ".sr");
        const std::filesystem::path dump = folder / (std::string(name) + ".vcd");
        testing::WriteBytes(session, RecordingFileBytes(session, record));
        testing::WriteBytes(dump, RecordingFileBytes(dump, record));
        const std::vector<std::string> expected = ProgramMessages(record);
        ASSERT_FALSE(expected.empty());
        const auto known = kOnlySigrokFinds.find(name);
        const std::vector<std::string> allowed =
            known != kOnlySigrokFinds.end() ? known->second : std::vector<std::string>{};
        const auto mine = kOnlyProgramFinds.find(name);
        const std::vector<std::string> programOnly =
            mine != kOnlyProgramFinds.end() ? mine->second : std::vector<std::string>{};
        ExpectSameMessages(SigrokMessages("-i " + Quoted(session.string()), channel), expected, allowed,
                           programOnly);
        ExpectSameMessages(SigrokMessages("-I vcd -i " + Quoted(dump.string()), channel), expected, allowed,
                           programOnly);
    }
}

// The usbpd fields of one packet of tshark's JSON, in tree order: name and value.
using ToolFields = std::vector<std::pair<std::string, std::string>>;

void CollectFields(const Json& node, ToolFields& fields) {
    for (const auto& [key, value] : node.Members) {
        if (key.rfind("usbpd.", 0) == 0 && value.Type == Json::Kind::String)
            fields.emplace_back(key, value.Text);
        if (key.rfind("usbpd.", 0) == 0 && value.Type == Json::Kind::Array) {
            for (const Json& item : value.Items) fields.emplace_back(key, item.Text);
        }
        if (value.Type == Json::Kind::Object) CollectFields(value, fields);
    }
}

std::vector<ToolFields> TsharkPackets(const std::filesystem::path& lua, const std::filesystem::path& pcapng) {
    const std::string json = Output("tshark -X lua_script:" + Quoted(lua.string()) + " -r " +
                                    Quoted(pcapng.string()) + " -T json");
    std::optional<Json> parsed = testing::ParseJson(json);
    EXPECT_TRUE(parsed) << json.substr(0, 400);
    std::vector<ToolFields> packets;
    if (!parsed) return packets;
    for (const Json& packet : parsed->Items) {
        const Json* source = packet.Find("_source");
        const Json* layers = source ? source->Find("layers") : nullptr;
        const Json* usbpd = layers ? layers->Find("usbpd") : nullptr;
        packets.emplace_back();
        if (usbpd != nullptr) CollectFields(*usbpd, packets.back());
    }
    return packets;
}

std::vector<std::string> Values(const ToolFields& fields, const std::string& name) {
    std::vector<std::string> values;
    for (const auto& [key, value] : fields)
        if (key == name) values.push_back(value);
    return values;
}

uint64_t Number(const std::string& text) {
    return std::strtoull(text.c_str(), nullptr, 0);
}

// A temporary folder holding the generated dissector.
class DissectorFolder : public TempFolder {
public:
    DissectorFolder() { testing::WriteBytes(Lua(), WiresharkDissectorLua()); }
    std::filesystem::path Lua() const { return *this / "tq740-usbpd.lua"; }
};

// Every field the program's decode names by id, with its value as the program writes it, in tree order.
void ProgramFields(const Json& node, ToolFields& out) {
    const Json* fields = node.Find("fields");
    if (fields == nullptr) return;
    for (const Json& field : fields->Items) {
        const Json* id = field.Find("id");
        if (id != nullptr && id->Type == Json::Kind::String)
            out.emplace_back(id->Text, field.Find("value")->Text);
        ProgramFields(field, out);
    }
}

// tshark's fields that are fields of the program's tables, each with the value the program's own table
// entry writes for the count tshark shows.
ToolFields AsTheProgramWritesThem(const ToolFields& tool) {
    static const std::map<std::string, TPdBits> entries = [] {
        std::map<std::string, TPdBits> byId;
        for (TPdTable table : AllPdTables())
            for (const TPdBits& bits : table)
                if (!bits.Id.empty()) byId.emplace(std::string(bits.Id), bits);
        return byId;
    }();
    ToolFields fields;
    for (const auto& [key, value] : tool) {
        const auto entry = entries.find(key.substr(std::string_view("usbpd.").size()));
        if (entry == entries.end()) continue;
        fields.emplace_back(entry->first,
                            PdFieldOf(entry->second, static_cast<uint32_t>(Number(value))).Value);
    }
    return fields;
}

// A session beyond the real captures: a PPS offer and request, and the extended messages whose data
// blocks the dissector reads field by field.
TCaptureRecord ExtendedSession() {
    using testing::From;
    testing::Line line;
    line.Send(From::Source, TPdMessageType::SourceCapabilities,
              {testing::Fixed(5000, 3000), testing::Fixed(9000, 3000), testing::Pps(3300, 11000, 5000)});
    line.Send(From::Sink, TPdMessageType::Request, {testing::PpsRdo(3, 8000, 2000)});
    line.Send(From::Source, TPdMessageType::Accept);
    line.Send(From::Source, TPdMessageType::PsRdy);
    line.Send(From::Sink, TPdMessageType::GetSourceCapExtended);
    std::vector<uint8_t> sourceCapExt(25, 0);
    sourceCapExt[0] = 0x34, sourceCapExt[1] = 0x12, sourceCapExt[23] = 45;  // VID 0x1234, SPR PDP 45 W
    line.Send(From::Source, TPdMessageType::SourceCapabilitiesExtended,
              testing::ExtendedWords(sourceCapExt, true));
    line.Send(From::Sink, TPdMessageType::GetStatus);
    line.Send(From::Source, TPdMessageType::Status, testing::ExtendedWords({30, 0, 0, 0, 0, 0, 0}, true));
    // Discover Identity ACKs: a passive cable's on SOP' and a hub that is also a power brick on SOP (its
    // UFP and DFP VDOs with a pad between them).
    using testing::With;
    const uint32_t ack =
        With(With(With(With(With(0, pdf::kVdmSvid, 0xFF00), pdf::kVdmType, 1), pdf::kVdmVersionMajor, 1),
                  pdf::kVdmCommandType, 1),
             pdf::kVdmCommand, 1);
    const uint32_t cable = With(With(0, pdf::kPassiveCableCurrent, 2), pdf::kPassiveCableLatency, 2);
    line.Send(From::Cable, TPdMessageType::VendorDefined,
              {ack, With(With(0, pdf::kIdHeaderCableProductType, 3), pdf::kIdHeaderCableVendorId, 0x1234), 7,
               With(0, pdf::kProductId, 0x5678), cable});
    const uint32_t hub = With(0, pdf::kIdHeaderCableProductType, 1) | 3u << 23;  // UFP hub, DFP power brick
    line.Send(From::Sink, TPdMessageType::VendorDefined, {ack, hub, 0, 0, 0x68000011, 0, 0x22000001});
    return line.Record();
}

// Exports record to pcapng, reads it with tshark and the generated dissector and compares every
// packet's fields with the program's JSON; adds the ids compared to idsCompared.
void CompareWithTshark(const DissectorFolder& folder, const std::string& name, const TCaptureRecord& record,
                       std::set<std::string>& idsCompared) {
    SCOPED_TRACE(name);
    const std::filesystem::path pcapng = folder / (name + ".pcapng");
    testing::WriteBytes(pcapng, CapturePcapng(record));
    const std::vector<ToolFields> packets = TsharkPackets(folder.Lua(), pcapng);
    std::optional<Json> program = testing::ParseJson(MessagesJson(record));
    ASSERT_TRUE(program);
    ASSERT_EQ(packets.size(), program->Items.size());
    const std::vector<TPdPacket>& sent = record.DecodeLists.Packets;
    for (size_t i = 0; i < packets.size(); ++i) {
        SCOPED_TRACE("packet " + std::to_string(i + 1));
        const ToolFields& fields = packets[i];
        const Json& decoded = *program->Items[i].Find("pd");
        EXPECT_EQ(Values(fields, "usbpd.msg"), std::vector<std::string>{decoded.Find("message")->Text});
        EXPECT_EQ(Number(Values(fields, "usbpd.sop").at(0)), static_cast<uint64_t>(sent[i].SopKind));
        if (sent[i].IsReset()) continue;
        std::vector<uint64_t> objects;
        for (const std::string& value : Values(fields, "usbpd.object")) objects.push_back(Number(value));
        std::vector<uint64_t> expected;
        for (const Json& object : program->Items[i].Find("objects")->Items)
            expected.push_back(Number(object.Text));
        // Extended messages carry their data block as bytes, not as objects.
        if (sent[i].Head.Class != TPdMessageClass::Extended) {
            EXPECT_EQ(objects, expected);
        }
        EXPECT_EQ(Values(fields, "usbpd.crc_ok"), std::vector<std::string>{"1"});
        ToolFields programFields;
        ProgramFields(decoded, programFields);
        EXPECT_EQ(AsTheProgramWritesThem(fields), programFields);
        for (const auto& field : programFields) idsCompared.insert(field.first);
    }
}

TEST(Tshark, ReadsEveryFieldAsTheProgramsDecodeHasIt) {
    SKIP_WITHOUT("tshark");
    DissectorFolder folder;
    std::vector<std::pair<std::string, TCaptureRecord>> records;
    for (const char* name : kCaptureNames) records.emplace_back(name, RealCapture(name));
    records.emplace_back("extended-session", ExtendedSession());
    std::set<std::string> idsCompared;
    for (const auto& [name, record] : records) CompareWithTshark(folder, name, record, idsCompared);
    // The comparison reached the header, both kinds of request and the extended data blocks.
    for (const char* id :
         {"header.message_type", "rdo.position", "rdo.pps.voltage", "pdo.fixed.voltage",
          "apdo.pps.max_voltage", "ext_header.data_size", "ext.source_cap_ext.spr_source_pdp_rating",
          "vdm.header.command", "vdo.cable.passive.cable_latency", "vdo.ufp.usb_highest_speed",
          "vdo.dfp.port_number"})
        EXPECT_TRUE(idsCompared.count(id)) << id;
}

TEST(Tshark, ReadsTheAlternateModeObjectsAsTheProgramsDecodeHasThem) {
    SKIP_WITHOUT("tshark");
    DissectorFolder folder;
    testing::DpSession withCable;
    withCable.cable = testing::AltCable::PassiveUsb32;
    withCable.exitAfter = true;
    const std::pair<std::string, TCaptureRecord> records[] = {
        {"displayport", testing::DpCapture(withCable)},
        {"thunderbolt3", BuildCaptureRecord(testing::TbtStored())},
        {"usb4", BuildCaptureRecord(testing::Usb4Stored(3, true, true))},
    };
    std::set<std::string> idsCompared;
    for (const auto& [name, record] : records) CompareWithTshark(folder, name, record, idsCompared);
    // Every mode object's table and the USB4 gates were read by both.
    for (const TPdBits* bits :
         {&pdf::kDpCapsUfpDPins, &pdf::kDpCapsPortCapability, &pdf::kDpStatusHpd, &pdf::kDpStatusConnected,
          &pdf::kDpConfigPins, &pdf::kDpConfigSelect, &pdf::kTbtDeviceMode, &pdf::kTbtDeviceAdapter,
          &pdf::kTbtCableSpeed, &pdf::kTbtCableMode, &pdf::kTbtEnterCableSpeed, &pdf::kTbtEnterMode,
          &pdf::kEudoUsbMode, &pdf::kEudoCableSpeed, &pdf::kEudoHostPresent, &pdf::kUfpDeviceCapability,
          &pdf::kDfpHostCapability, &pdf::kActiveCableUsbSpeed, &pdf::kActiveCable2Usb4})
        EXPECT_TRUE(idsCompared.count(std::string(bits->Id))) << bits->Id;
}

TCaptureRecord EprRecordAt(uint8_t hour, uint8_t minute) {
    TStoredCapture stored = testing::EprStored({});
    stored.Header.Year = 2026;
    stored.Header.Month = 12;
    stored.Header.Day = 13;
    stored.Header.Hour = hour;
    stored.Header.Minute = minute;
    return BuildCaptureRecord(stored);
}

// Lines of tshark's fields, one line per packet, the fields split at tabs.
std::vector<std::vector<std::string>> TsharkFields(const DissectorFolder& folder,
                                                   const std::filesystem::path& file,
                                                   const std::string& fields) {
    const std::string out = Output("tshark -X lua_script:" + Quoted(folder.Lua().string()) + " -r " +
                                   Quoted(file.string()) + " -T fields -E separator=/t " + fields);
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> row;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, '\t');) row.push_back(cell);
        rows.push_back(row);
    }
    return rows;
}

// "Export every slot": the slots (newest first on screen) go out earliest first, each interface named
// after its slot and capture time; the Source and Destination columns say who sent a message to whom;
// a request names what it points at; the EPR offer's two chunks are put together, so that its 28 V
// and EPR AVS objects are there.
TEST(Tshark, SlotsInTimeOrderColumnsNamesAndTheReassembledEprOffer) {
    SKIP_WITHOUT("tshark");
    DissectorFolder folder;
    const TCaptureRecord newer = EprRecordAt(19, 31), older = EprRecordAt(19, 29);
    const TCaptureRecord* slots[] = {&newer, &older};
    const std::string labels[] = {"slot 1", "slot 2"};
    const std::filesystem::path pcapng = folder / "slots.pcapng";
    testing::WriteBytes(pcapng, CapturesPcapng(slots, labels));

    const auto rows = TsharkFields(folder, pcapng,
                                   "-e frame.interface_name -e frame.time_epoch -e _ws.col.Source "
                                   "-e _ws.col.Destination -e _ws.col.Info -e usbpd.reassembled.chunks");
    ASSERT_EQ(rows.size(), newer.DecodeLists.Packets.size() * 2);
    double last = 0;
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 5u);
        EXPECT_GE(std::stod(row[1]), last) << "time runs backwards";
        last = std::stod(row[1]);
    }
    EXPECT_EQ(rows.front()[0], "slot 2 CC1 2026-12-13 19:29:00.00");
    EXPECT_EQ(rows.back()[0], "slot 1 CC1 2026-12-13 19:31:00.00");

    std::map<std::string, std::pair<std::string, std::string>> ends;
    int reassembled = 0;
    for (const auto& row : rows) {
        const std::string message = row[4].substr(0, row[4].find(' '));
        ends[message] = {row[2], row[3]};
        if (row.size() > 5 && row[5] == "2") ++reassembled;
    }
    EXPECT_EQ(ends["Source_Capabilities"],
              std::make_pair(std::string("Source (DFP)"), std::string("Sink (UFP)")));
    EXPECT_EQ(ends["EPR_Request"], std::make_pair(std::string("Sink (UFP)"), std::string("Source (DFP)")));
    EXPECT_EQ(ends["Vendor_Defined"], std::make_pair(std::string("Cable plug"), std::string("Port")));
    EXPECT_EQ(reassembled, 2);  // one EPR offer in each capture

    // The request's object kind by name, and the reassembled offer's EPR objects read as power objects.
    const std::string tree = Output("tshark -X lua_script:" + Quoted(folder.Lua().string()) + " -r " +
                                    Quoted(pcapng.string()) + " -V");
    EXPECT_NE(tree.find("Request points at: EPR AVS (5)"), std::string::npos);
    EXPECT_NE(tree.find("PDO 6 (unused)"), std::string::npos);
    EXPECT_NE(tree.find("PDO 8 "), std::string::npos);
    EXPECT_NE(tree.find("PDO 9 "), std::string::npos);
    const auto offer = std::find_if(rows.begin(), rows.end(), [](const auto& row) {
        return row[4].rfind("EPR_Source_Capabilities", 0) == 0 && row.size() > 5 && row[5] == "2";
    });
    ASSERT_NE(offer, rows.end());
    EXPECT_EQ((*offer)[4], "EPR_Source_Capabilities [reassembled from 2 chunks]");
}

// A sigrok session's VBUS channel covers the same time as its CC line: sigrok-cli reads as many
// analog samples as the logic samples written.
TEST(SigrokCli, TheVbusChannelCoversTheWholeRecording) {
    SKIP_WITHOUT("sigrok-cli");
    TempFolder folder;
    const TCaptureRecord record = EprRecordAt(19, 29);
    ASSERT_GT(record.VbusCount(), 0);
    const std::filesystem::path session = folder / "vbus.sr";
    testing::WriteBytes(session, RecordingFileBytes(session, record));
    // The analog channel as a line a sample.
    const std::string out =
        Output("sigrok-cli -i " + Quoted(session.string()) + " -C VBUS -O analog | grep -c VBUS");
    const long vbus = std::stol(out.empty() ? "0" : out);
    EXPECT_GT(RecordingTicks(record), int64_t{record.VbusCount()} * kTicksPerVbusSample);  // VBUS ends first
    EXPECT_EQ(vbus, RecordingTicks(record));
}

TEST(Tshark, DisplayFilterSelectsExactlyTheRequests) {
    SKIP_WITHOUT("tshark");
    DissectorFolder folder;
    std::vector<TCaptureRecord> records;
    for (const char* name : kCaptureNames) records.push_back(RealCapture(name));
    std::vector<const TCaptureRecord*> pointers;
    size_t requests = 0;
    for (const TCaptureRecord& record : records) {
        pointers.push_back(&record);
        for (const TPdPacket& packet : record.DecodeLists.Packets)
            requests += !packet.IsReset() && packet.ObjectCount() > 0 && (packet.Header & 0x801F) == 2;
    }
    ASSERT_GT(requests, 0u);
    const std::filesystem::path pcapng = folder / "all.pcapng";
    testing::WriteBytes(pcapng, CapturesPcapng(pointers));
    const std::string listing = Output("tshark -X lua_script:" + Quoted(folder.Lua().string()) + " -r " +
                                       Quoted(pcapng.string()) + " -Y 'usbpd.msg == \"Request\"'");
    size_t lines = 0;
    std::istringstream in(listing);
    for (std::string line; std::getline(in, line); ++lines)
        EXPECT_NE(line.find("Request"), std::string::npos) << line;
    EXPECT_EQ(lines, requests);
}

}  // namespace
}  // namespace tq
