/*
 * Builds the full decode of each captured packet as a tree of named fields, and keeps across
 * packets only what later packets need. TPdDecoder::Step numbers each packet and clears partly
 * received chunked messages on a reset. It then adds the message and header nodes, and either
 * hands an extended message to StepExtended, which feeds the chunk assembler and decodes the data
 * block once it is whole, or reads a data message object by object in AddDataMessageFields.
 * Requests are read against the offer that the capture analysis holds before them. Packets must go
 * in capture order; Pass leaves the same state as Decode without building fields. PdDecodeText
 * flattens the tree into indented text.
 */
#include "pd/pd_full_decode.h"

#include <algorithm>

#include "pd/message_fields.h"
#include "pd/pd_extended_decode.h"
#include "pd/pd_message_names.h"
#include "pd/pd_object_tables.h"
#include "pd/pd_vdm_decode.h"
#include "pd/power_objects.h"

namespace tq {

namespace {

std::string_view ClassText(TPdMessageClass kind) {
    switch (kind) {
        case TPdMessageClass::Control:
            return "Control Message";
        case TPdMessageClass::Data:
            return "Data Message";
        case TPdMessageClass::Extended:
            return "Extended Message";
    }
    return {};
}

// Any packet not sent on SOP reads its header with the cable header table.
bool IsCablePacket(const TPdPacket& packet) {
    return packet.SopKind != kSop;
}

TPdField HeaderNode(const TPdPacket& packet) {
    TPdField node{"Header", PdHex(packet.Header, 4), {}, {}};
    AddPdFields(node.Children, IsCablePacket(packet) ? PdCableHeaderTable() : PdHeaderTable(), packet.Header);
    for (TPdField& field : node.Children) {
        // The message type field's text is set to the name of packet.Head.Type, whatever the table
        // gave it.
        if (field.Id == pdf::kHeaderMessageType.Id) field.Text = std::string(PdMessageName(packet.Head.Type));
    }
    return node;
}

TPdField ObjectNode(std::string name, uint32_t object, TPdTable table, std::string text = {}) {
    TPdField node{std::move(name), PdHex(object, 8), std::move(text), {}};
    AddPdFields(node.Children, table, object);
    return node;
}

// The Data byte of an EPR Mode object reads by its Action (USB PD R3.2, section 6.4.10).
std::string EprModeDataMeaning(uint32_t eprmdo) {
    const uint32_t action = PdWordValue(pdf::kEprModeAction, eprmdo);
    const uint32_t data = PdWordValue(pdf::kEprModeData, eprmdo);
    // Action 1 carries the sink's operational PDP in watts, and action 4 carries an index into the
    // causes below. Any other action gets no meaning.
    if (action == 1) return "EPR Sink Operational PDP " + std::to_string(data) + " W";
    if (action != 4) return {};
    constexpr std::array<std::string_view, 6> causes = {"Unknown cause",
                                                        "Cable not EPR Capable",
                                                        "Source failed to become VCONN Source",
                                                        "EPR Capable bit not set in RDO",
                                                        "Source unable to enter EPR Mode",
                                                        "EPR Capable bit not set in PDO"};
    // A cause past the list reads as Reserved, e.g. data 6.
    return data < causes.size() ? std::string(causes[data]) : "Reserved";
}

std::string HexList(std::span<const uint32_t> words) {
    std::string text;
    // Words are separated by one blank, with none before the first.
    for (uint32_t w : words) text += (text.empty() ? "" : " ") + PdHex(w, 8);
    return text;
}

}  // namespace

TPdDecoder::TPdDecoder() = default;

TPdDecoder::TPdDecoder(const TCaptureAnalysis& analysis) : Analysis_(&analysis) {}

// The CRC and Recovered lines come after all of Step's fields. A reset gets no CRC line.
TPdDecode TPdDecoder::Decode(const TPdPacket& packet) {
    TPdDecode decode;
    Step(packet, &decode);
    // What the line said of the packet: after everything it carried, as it was sent.
    if (!packet.IsReset()) {
        decode.Fields.push_back({"CRC", PdHex(packet.Crc, 8), packet.CrcOk ? "ok" : "wrong", {}});
    }
    if (packet.Recovered) {
        decode.Fields.push_back({"Recovered",
                                 "yes",
                                 "lost by the fixed bit windows, read with windows measured from the line",
                                 {}});
    }
    return decode;
}

void TPdDecoder::Pass(const TPdPacket& packet) {
    Step(packet, nullptr);
}

void TPdDecoder::Step(const TPdPacket& packet, TPdDecode* out) {
    // Current_ is this packet's index in the capture and is used to ask the analysis for the offer
    // before it. Decode and Pass both advance it, so every packet must go through one of them for
    // the lookups to stay aligned.
    Current_ = Next_++;
    if (packet.IsReset()) {
        // A reset ends every contract and every message under way.
        Chunks_.Clear();
        if (out) {
            out->Message = packet.SopKind == kHardReset ? "Hard Reset" : "Cable Reset";
            out->Fields.push_back({"Message", out->Message, "Signaling", {}});
        }
        return;
    }
    const TPdMessageClass kind = packet.Head.Class;
    // Only the first ObjectCount() entries of Objects belong to this packet.
    const std::span<const uint32_t> objects(packet.Objects.data(), size_t(packet.ObjectCount()));
    if (out) {
        out->Message = std::string(PdMessageName(packet.Head.Type));
        out->Extended = kind == TPdMessageClass::Extended;
        out->Fields.push_back({"Message", out->Message, std::string(ClassText(kind)), {}});
        out->Fields.push_back(HeaderNode(packet));
    }
    if (kind == TPdMessageClass::Extended) {
        // Seven 32-bit objects fill the 28 bytes. Each is copied as its little-endian bytes, so
        // the extended header and data read in the order they were sent.
        std::array<uint8_t, 28> bytes{};
        for (size_t i = 0; i < objects.size(); ++i) {
            const std::array<uint8_t, 4> word = WordBytes(objects[i]);
            std::copy(word.begin(), word.end(), bytes.begin() + 4 * i);
        }
        // Extended messages go through StepExtended even from Pass, because the chunk assembler
        // must see every chunk.
        StepExtended(packet, std::span<const uint8_t>(bytes.data(), objects.size() * 4), out);
        return;
    }
    // Non-extended messages change no decoder state, so Pass has nothing more to do here.
    if (!out) return;
    out->Objects.assign(objects.begin(), objects.end());
    // Control messages keep only the Message and Header nodes.
    if (kind == TPdMessageClass::Data) AddDataMessageFields(packet, *out);
}

void TPdDecoder::AddDataMessageFields(const TPdPacket& packet, TPdDecode& out) const {
    const std::span<const uint32_t> objects(packet.Objects.data(), size_t(packet.ObjectCount()));
    std::vector<TPdField>& fields = out.Fields;
    using T = TPdMessageType;
    switch (packet.Head.Type) {
        case T::SourceCapabilities:
        case T::SinkCapabilities: {
            const bool sink = packet.Is(T::SinkCapabilities);
            for (size_t i = 0; i < objects.size(); ++i)
                fields.push_back(PdoNode(int(i) + 1, objects[i], sink));
            break;
        }
        case T::Request:
        case T::EprRequest: {
            const uint32_t rdo = objects[0];
            const int position = RequestPosition(rdo);
            const bool epr = packet.Is(T::EprRequest);
            // The offer a request points at is the one in force before it; an EPR_Request also
            // carries a copy of the object it asks for.
            const TOfferAnalysis* offer = Analysis_ ? Analysis_->OfferBefore(int(Current_)) : nullptr;
            // Without an analysis, both offer and offered stay null, and the request is read with
            // no offer to point at.
            const uint32_t* offered = Analysis_ ? Analysis_->OfferedObject(packet, int(Current_)) : nullptr;
            const TRequestReading reading = ReadRequestMessage(packet, offered);
            const bool hasCopy = epr && objects.size() > 1;
            const TPdoType pointedAt = reading.PointedAt;
            std::string pointText;
            // With a known offer, the line names the PDO and summarises it. Otherwise it says
            // whether the position fell outside the offer or no capabilities were seen, and gives
            // the type the RDO is read as anyway.
            if (reading.OfferKnown) {
                pointText = "PDO " + std::to_string(position) + ": " + PdoSummary(reading.Pdo);
            } else {
                pointText =
                    offer ? "no object at position " + std::to_string(position) + " of the " +
                                std::to_string(offer->Objects.size()) + " offered: read as " +
                                std::string(PdoTypeName(pointedAt))
                          : "no capabilities seen before: read as " + std::string(PdoTypeName(pointedAt));
            }
            TPdField node = ObjectNode("RDO", rdo, RequestTable(pointedAt), RequestSummary(rdo, pointedAt));
            // The Points at line goes first among the RDO's children, ahead of the table's fields.
            node.Children.insert(node.Children.begin(),
                                 {"Points at", std::string(PdoTypeName(pointedAt)), pointText, {}});
            fields.push_back(std::move(node));
            // An EPR_Request's second object is the copied PDO. When it differs from the offered
            // object at the same position, the difference is added to its text.
            if (hasCopy) {
                TPdField copy = PdoNode(position, objects[1], false);
                copy.Name = "Requested PDO (copy)";
                if (offered && *offered != objects[1]) {
                    copy.Text += "; differs from PDO " + std::to_string(position) +
                                 " of the last capabilities (" + PdHex(*offered, 8) + ")";
                }
                fields.push_back(std::move(copy));
            }
            break;
        }
        case T::Bist:
            fields.push_back(ObjectNode("BIST Data Object", objects[0], BistTable()));
            // Objects after the BIST object are listed as raw hex test data.
            if (objects.size() > 1) fields.push_back({"Test Data", HexList(objects.subspan(1)), {}, {}});
            break;
        case T::BatteryStatus:
            fields.push_back(ObjectNode("Battery Status Data Object", objects[0], BatteryStatusTable()));
            break;
        case T::Alert:
            fields.push_back(ObjectNode("Alert Data Object", objects[0], AlertTable()));
            break;
        case T::GetCountryInfo:
            fields.push_back(ObjectNode("Country Code Data Object", objects[0], CountryCodeTable()));
            break;
        case T::EnterUsb:
            fields.push_back(ObjectNode("Enter_USB Data Object", objects[0], EnterUsbTable()));
            break;
        case T::EprMode: {
            TPdField node = ObjectNode("EPR Mode Data Object", objects[0], EprModeTable());
            for (TPdField& field : node.Children)
                if (field.Id == pdf::kEprModeData.Id) field.Text = EprModeDataMeaning(objects[0]);
            fields.push_back(std::move(node));
            break;
        }
        case T::SourceInfo:
            fields.push_back(ObjectNode("Source Info Data Object", objects[0], SourceInfoTable()));
            break;
        case T::Revision:
            fields.push_back(ObjectNode("Revision Message Data Object", objects[0], RevisionTable()));
            break;
        case T::VendorDefined:
            AddVdmFields(fields, objects, packet.SopKind);
            // fields already begins with the Message node, so this replaces its class text with
            // the VDM summary.
            if (!fields.empty()) fields.front().Text = VdmSummary(objects[0]);
            break;
        default:
            // Other data messages list their objects as raw hex, numbered from 1.
            for (size_t i = 0; i < objects.size(); ++i)
                fields.push_back({"Object " + std::to_string(i + 1), PdHex(objects[i], 8), {}, {}});
            break;
    }
}

void TPdDecoder::StepExtended(const TPdPacket& packet, std::span<const uint8_t> bytes, TPdDecode* out) {
    // The first two bytes are the extended header, little-endian. A block shorter than two bytes
    // reads as header 0 with an empty payload.
    const uint16_t headerWord = bytes.size() >= 2 ? uint16_t(bytes[0] | bytes[1] << 8) : 0;
    const TExtendedHeader ext = ReadExtendedHeader(headerWord);
    const std::span<const uint8_t> payload = bytes.size() > 2 ? bytes.subspan(2) : std::span<const uint8_t>();
    const int type = PdMessageNumber(packet.Head.Type);
    const int messageId = packet.Head.MessageId;
    // Chunks of one message share SOP, type and the sender's power role.
    const int key = packet.SopKind << 8 | type << 1 | packet.Head.Side;

    // Take runs before the early return, so Pass keeps the assembler in step with Decode.
    const TChunkTake take = Chunks_.Take(key, messageId, ext, payload);
    if (!out) return;

    std::vector<TPdField> notes;
    std::string extendedText;
    if (ext.RequestChunk) {
        extendedText = "Chunk Request for chunk " + std::to_string(ext.ChunkNumber);
    } else if (!ext.Chunked) {
        extendedText = "unchunked, " + std::to_string(ext.DataSize) + " bytes";
    } else {
        // The chunk count is rounded up and is at least one: a Data Size of 0 still counts one
        // chunk, and one byte over kMaxExtendedChunkBytes counts two.
        const int chunks = std::max(1, (ext.DataSize + kMaxExtendedChunkBytes - 1) / kMaxExtendedChunkBytes);
        extendedText = "chunk " + std::to_string(ext.ChunkNumber) + " of chunks 0-" +
                       std::to_string(chunks - 1) + ", " + std::to_string(ext.DataSize) + " bytes in all";
    }
    if (take.TruncatedTo >= 0) {
        notes.push_back({"Truncated",
                         std::to_string(take.TruncatedTo) + " bytes",
                         "Data Size says " + std::to_string(ext.DataSize) + " bytes",
                         {}});
    }
    if (take.LeftBehind >= 0) {
        notes.push_back(
            {"Missing chunk", std::to_string(take.LeftBehind), "the message before ended without it", {}});
    }
    if (take.NotFromStart) {
        notes.push_back({"Missing chunk", "0", "this chunk's message was not seen from its start", {}});
    }
    if (take.Repeated)
        notes.push_back({"Repeated chunk", std::to_string(ext.ChunkNumber), "sent again (retry)", {}});
    if (take.MissingFrom >= 0) {
        const std::string missing =
            take.MissingTo > take.MissingFrom
                ? std::to_string(take.MissingFrom) + "-" + std::to_string(take.MissingTo)
                : std::to_string(take.MissingFrom);
        notes.push_back({"Missing chunk", missing, "not received", {}});
    }
    if (take.Incomplete) {
        notes.push_back({"Incomplete",
                         std::to_string(ext.DataSize) + " bytes",
                         "the message misses chunks and is not decoded",
                         {}});
    }
    const bool complete = take.Complete;
    const std::vector<uint8_t>& whole = take.Whole;
    const std::span<const uint8_t> part = take.Part;

    out->Chunk = ext.ChunkNumber;
    out->DataSize = ext.DataSize;
    out->Complete = complete;
    // Objects hold the whole block once it is complete, otherwise only this chunk's part, padded
    // out to words by DataWords.
    out->Objects = DataWords(complete ? std::span<const uint8_t>(whole) : part);
    TPdField headerNode{"Extended Header", PdHex(headerWord, 4), extendedText, {}};
    AddPdFields(headerNode.Children, PdExtendedHeaderTable(), headerWord);
    out->Fields.push_back(std::move(headerNode));
    for (TPdField& note : notes) out->Fields.push_back(std::move(note));
    if (complete) {
        TPdField block{
            "Data Block",
            std::to_string(whole.size()) + " bytes",
            ext.Chunked && ext.DataSize > kMaxExtendedChunkBytes ? "reassembled from its chunks" : "",
            {}};
        AddExtendedFields(block.Children, type, whole);
        out->Fields.push_back(std::move(block));
    } else if (!ext.RequestChunk) {
        out->Fields.push_back({"Chunk Data",
                               std::to_string(part.size()) + " bytes",
                               "decoded with the message's last chunk",
                               {}});
    }
}

std::vector<TPdDecode> DecodeAllPackets(std::span<const TPdPacket> packets,
                                        const TCaptureAnalysis& analysis) {
    std::vector<TPdDecode> decodes;
    decodes.reserve(packets.size());
    TPdDecoder decoder(analysis);
    // One decoder runs over all packets, so chunk state and packet indices carry from each packet
    // to the next.
    for (const TPdPacket& packet : packets) decodes.push_back(decoder.Decode(packet));
    return decodes;
}

TPdDecode DecodePacketAt(std::span<const TPdPacket> packets, const TCaptureAnalysis& analysis, size_t index) {
    // An index past the end gives an empty decode.
    if (index >= packets.size()) return {};
    TPdDecoder decoder(analysis);
    // The packets before index are passed rather than decoded, which rebuilds the chunk state
    // without building their fields. The cost still grows with index.
    for (size_t i = 0; i < index; ++i) decoder.Pass(packets[i]);
    return decoder.Decode(packets[index]);
}

namespace {
int32_t EndOf(std::span<const TPdPacket> packets) {
    // The last packet's EndTick bounds the analysis, and an empty capture gives 0.
    return packets.empty() ? 0 : packets.back().EndTick;
}
}  // namespace

std::vector<TPdDecode> DecodeAllPackets(std::span<const TPdPacket> packets) {
    // The analysis is built over the whole capture, also when only one packet is wanted.
    return DecodeAllPackets(packets, AnalyseCapture(packets, EndOf(packets)));
}

TPdDecode DecodePacketAt(std::span<const TPdPacket> packets, size_t index) {
    return DecodePacketAt(packets, AnalyseCapture(packets, EndOf(packets)), index);
}

namespace {

void AppendText(std::string& text, const std::vector<TPdField>& fields, int depth) {
    for (const TPdField& field : fields) {
        // Each level indents by four blanks. An empty Value or Text leaves out its part, so a node
        // with neither is just its name.
        text.append(size_t(depth) * 4, ' ');
        text += field.Name;
        if (!field.Value.empty()) text += " = " + field.Value;
        if (!field.Text.empty()) text += "  (" + field.Text + ")";
        text += '\n';
        AppendText(text, field.Children, depth + 1);
    }
}

}  // namespace

std::string PdDecodeText(const TPdDecode& decode) {
    std::string text;
    AppendText(text, decode.Fields, 0);
    return text;
}

}  // namespace tq
