/*
 * Turns a capture record's decoded packets into interchange text: a CSV table of messages, a CSV
 * of VBUS samples and a JSON array of messages. MessagesCsv and MessagesJson both walk
 * record.DecodeLists.Packets in order. Each takes source, type and description from the row
 * BuildMessageRows makes at the same index when one exists, and falls back on the packet's own
 * names otherwise. MessagesJson also runs each packet through a TPdDecoder built on the record's
 * analysis, and merges the damaged frames into the packet stream by start tick. All JSON text
 * passes through JsonString and all CSV fields through CsvField.
 */
#include "interchange/message_export.h"

#include <cstdint>
#include <cstdio>

#include "capture/capture_record.h"
#include "pd/message_rows.h"
#include "pd/pd_full_decode.h"

namespace tq {

namespace {

// Upper-case hex, zero-padded to the given number of digits: Hex(0x1A2, 4) gives "01A2". The
// 12-byte buffer holds the eight digits a uint32_t can need.
std::string Hex(uint32_t value, int digits) {
    char text[12];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

// Ticks are 0.1 us, so 10000 ticks make a millisecond: 123456 ticks print as "12.3456", and the
// four decimals keep every tick.
std::string Milliseconds(int64_t ticks) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", static_cast<double>(ticks) / 10000.0);
    return text;
}

// Resets are named by their kind; any other packet keeps the SOP name the decoder gave it.
std::string SopText(const TPdPacket& packet) {
    if (packet.SopKind == kHardReset) return "Hard Reset";
    if (packet.SopKind == kCableReset) return "Cable Reset";
    return packet.SopName;
}

// A reset carries no CRC.
std::string CrcOkJson(const TPdPacket& packet) {
    if (packet.IsReset()) return "null";
    return packet.CrcOk ? "true" : "false";
}

// Eight-digit hex words separated by spaces, one per data object; a packet with no objects gives
// an empty string and so an empty CSV field.
std::string ObjectsHex(const TPdPacket& packet) {
    std::string objects;
    for (int k = 0; k < packet.ObjectCount(); ++k) {
        if (k > 0) objects += ' ';
        objects += Hex(packet.Objects[static_cast<size_t>(k)], 8);
    }
    return objects;
}

// Samples are kTicksPerVbusSample apart, so the start tick divided by that picks the sample, and
// its mV value is printed in volts with three decimals: 5012 gives "5.012".
std::string VbusVolts(const TCaptureRecord& record, const TPdPacket& packet) {
    int32_t sample = packet.StartTick / kTicksPerVbusSample;
    // Integer division truncates toward zero, so a start of -1 would map to sample 0 without the
    // sign check; a negative start or a sample past the end gives an empty field.
    if (packet.StartTick < 0 || sample >= record.VbusCount()) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", record.VbusSamples[static_cast<size_t>(sample)] / 1000.0);
    return text;
}

// The full decode's fields as a JSON list: each with the id of its table entry (null for the lines the
// decode makes itself); a field with children carries them as "fields".
std::string FieldsJson(const std::vector<TPdField>& fields) {
    std::string json = "[";
    for (size_t i = 0; i < fields.size(); ++i) {
        const TPdField& field = fields[i];
        if (i > 0) json += ',';
        json += "{\"id\":" + (field.Id.empty() ? std::string("null") : JsonString(field.Id)) +
                ",\"name\":" + JsonString(field.Name) + ",\"value\":" + JsonString(field.Value) +
                ",\"text\":" + JsonString(field.Text);
        // Recursion makes the JSON nesting follow the nesting of the decode's fields to any depth.
        if (!field.Children.empty()) json += ",\"fields\":" + FieldsJson(field.Children);
        json += '}';
    }
    return json + "]";
}

// Chunk, data size and completeness are written only for extended messages, so on other messages
// those keys are absent rather than null. Objects go out as decimal numbers.
std::string PdJson(const TPdDecode& decode) {
    std::string json = "{\"message\":" + JsonString(decode.Message) +
                       ",\"extended\":" + (decode.Extended ? "true" : "false");
    if (decode.Extended) {
        json += ",\"chunk\":" + std::to_string(decode.Chunk) +
                ",\"data_size\":" + std::to_string(decode.DataSize) +
                ",\"complete\":" + (decode.Complete ? "true" : "false");
    }
    json += ",\"objects\":[";
    for (size_t k = 0; k < decode.Objects.size(); ++k) {
        if (k > 0) json += ',';
        json += std::to_string(decode.Objects[k]);
    }
    return json + "],\"fields\":" + FieldsJson(decode.Fields) + "}";
}

}  // namespace

// JSON string of UTF-8 text: quotes, backslashes and control characters escaped; a byte that is not
// part of a valid UTF-8 sequence becomes U+FFFD, so the output always parses.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            switch (byte) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                default:
                    if (byte < 0x20 || byte == 0x7F) {
                        char escaped[8];
                        std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                        out += escaped;
                    } else {
                        out += static_cast<char>(byte);
                    }
            }
            ++i;
            continue;
        }
        // The lead byte sets the sequence length: 0xC0 to 0xDF two, 0xE0 to 0xEF three, 0xF0 and
        // up four. A stray continuation byte (0x80 to 0xBF) gets 0 and so is invalid.
        size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
        // Lead bytes above 0xF4 are rejected outright, and the size check keeps a sequence cut off
        // by the end of the text from being read past it.
        bool valid = length > 0 && byte <= 0xF4 && i + length <= text.size();
        // Every byte after the lead must have the form 10xxxxxx.
        for (size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        if (valid) {  // no overlong forms, no surrogates, nothing above U+10FFFF
            // Reading text[i + 1] is in range here, because a valid sequence has a length of at
            // least 2.
            auto second = static_cast<unsigned char>(text[i + 1]);
            valid = !(byte == 0xC0 || byte == 0xC1 || (byte == 0xE0 && second < 0xA0) ||
                      (byte == 0xED && second >= 0xA0) || (byte == 0xF0 && second < 0x90) ||
                      (byte == 0xF4 && second >= 0x90));
        }
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            // Only the one bad byte is replaced and the scan resumes at the next byte, so a broken
            // lead byte followed by ASCII keeps the ASCII.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
    return out;
}

std::string CsvField(std::string_view text) {
    // Text with no comma, quote, CR or LF goes out unchanged. Otherwise it is wrapped in quotes
    // with each quote doubled, so a"b becomes "a""b".
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// Rows are matched to packets by index. When BuildMessageRows returns fewer rows than there are
// packets, the source column is empty and type and description fall back to the packet's own.
std::string MessagesCsv(const TCaptureRecord& record) {
    const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
    std::vector<TMessageRow> rows = BuildMessageRows(record.DecodeLists.Packets, record.VbusSamples);
    std::string csv =
        "index,start_tick,end_tick,time_ms,sop,source,type,description,header,objects,vbus_v\r\n";
    for (size_t i = 0; i < packets.size(); ++i) {
        const TPdPacket& packet = packets[i];
        const bool hasRow = i < rows.size();
        const std::string fields[] = {
            std::to_string(i + 1),
            std::to_string(packet.StartTick),
            std::to_string(packet.EndTick),
            Milliseconds(packet.StartTick),
            SopText(packet),
            hasRow ? rows[i].Texts[1] : std::string(),
            hasRow ? rows[i].Texts[2] : packet.TypeName,
            hasRow ? rows[i].Texts[3] : packet.Description,
            packet.IsReset() ? std::string() : Hex(packet.Header, 4),
            ObjectsHex(packet),
            VbusVolts(record, packet),
        };
        for (size_t f = 0; f < std::size(fields); ++f) {
            if (f > 0) csv += ',';
            csv += CsvField(fields[f]);
        }
        csv += "\r\n";
    }
    return csv;
}

std::string VbusCsv(const TCaptureRecord& record) {
    std::string csv = "time_ms,vbus_mv\r\n";
    // The time column is the sample's position k, so row k is labelled k ms.
    for (int32_t k = 0; k < record.VbusCount(); ++k) {
        csv += std::to_string(k) + "," + std::to_string(record.VbusSamples[static_cast<size_t>(k)]) + "\r\n";
    }
    return csv;
}

namespace {

// LineEnded breaks out to the shared return, so any value outside the three named cases also reads
// as "line ended".
std::string_view StopName(TFrameStop stop) {
    switch (stop) {
        case TFrameStop::HeaderSymbol:
            return "header symbol";
        case TFrameStop::ObjectSymbol:
            return "data symbol";
        case TFrameStop::WrongCrc:
            return "crc";
        case TFrameStop::LineEnded:
            break;
    }
    return "line ended";
}

// A frame that gave no packet, with what was read of it and where the reading stopped.
std::string DamagedJson(const TDamagedFrame& frame) {
    // The entry carries the same keys as a packet entry, with index and pd null and objects empty,
    // plus the damaged-only keys symbols, words, stopped_at and stop_tick.
    return "{\"index\":null,\"damaged\":true,\"start_tick\":" + std::to_string(frame.StartTick) +
           ",\"end_tick\":" + std::to_string(frame.EndTick) + ",\"sop\":" + JsonString(frame.SopName) +
           ",\"sop_kind\":" + std::to_string(frame.SopKind) +
           ",\"header\":" + (frame.HasHeader ? std::to_string(frame.Header) : std::string("null")) +
           ",\"objects\":[],\"type\":" + JsonString(DamagedFrameType()) +
           ",\"description\":" + JsonString(DamagedFrameDescription(frame)) +
           ",\"crc_ok\":false,\"recovered\":false,\"symbols\":" + std::to_string(frame.Symbols) +
           ",\"words\":" + std::to_string(frame.Words) +
           ",\"stopped_at\":" + JsonString(StopName(frame.Stop)) +
           ",\"stop_tick\":" + std::to_string(frame.StopTick) + ",\"pd\":null}";
}

}  // namespace

// Works as a sorted merge. Before each packet, every damaged frame that starts earlier is written,
// and the INT64_MAX call flushes the rest, so both lists must be in start order for the output to
// be in time order. A damaged frame that starts on the same tick as a packet goes after it.
std::string MessagesJson(const TCaptureRecord& record) {
    const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
    const std::vector<TDamagedFrame>& damaged = record.DecodeLists.Damaged;
    std::vector<TMessageRow> rows = BuildMessageRows(record.DecodeLists.Packets, record.VbusSamples);
    // One decoder serves every packet, built from the record's analysis.
    TPdDecoder decoder(record.Analysis);
    std::string json = "[\n";
    size_t nextDamaged = 0;
    auto addDamagedBefore = [&](int64_t tick) {
        for (; nextDamaged < damaged.size() && damaged[nextDamaged].StartTick < tick; ++nextDamaged) {
            json += DamagedJson(damaged[nextDamaged]) + ",\n";
        }
    };
    for (size_t i = 0; i < packets.size(); ++i) {
        const TPdPacket& packet = packets[i];
        addDamagedBefore(packet.StartTick);
        std::string objects;
        for (int k = 0; k < packet.ObjectCount(); ++k) {
            if (k > 0) objects += ',';
            objects += std::to_string(packet.Objects[static_cast<size_t>(k)]);
        }
        const std::string& type = i < rows.size() ? rows[i].Texts[2] : packet.TypeName;
        const std::string& description = i < rows.size() ? rows[i].Texts[3] : packet.Description;
        // Unlike the CSV, header and objects are decimal numbers here, and the header is written
        // even for a reset, whose crc_ok is null.
        json +=
            "{\"index\":" + std::to_string(i + 1) + ",\"start_tick\":" + std::to_string(packet.StartTick) +
            ",\"end_tick\":" + std::to_string(packet.EndTick) + ",\"sop\":" + JsonString(SopText(packet)) +
            ",\"sop_kind\":" + std::to_string(packet.SopKind) +
            ",\"header\":" + std::to_string(packet.Header) + ",\"objects\":[" + objects +
            "],\"type\":" + JsonString(type) + ",\"description\":" + JsonString(description) +
            ",\"crc_ok\":" + CrcOkJson(packet) + ",\"recovered\":" + (packet.Recovered ? "true" : "false") +
            ",\"pd\":" + PdJson(decoder.Decode(packet)) + "}";
        json += ",\n";
    }
    addDamagedBefore(INT64_MAX);
    // Every entry ends with a comma and a line break; the last one's comma goes.
    if (json.size() > 2) json.erase(json.size() - 2, 1);
    // With no entries, json is still just the opening bracket and line break, two bytes long, so
    // the erase is skipped and the result is an empty array.
    json += "]\n";
    return json;
}

}  // namespace tq
