// decode, tree, export and import: capture files through the program's own readers and writers.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "capture/capture_record.h"
#include "cli/commands.h"
#include "files/capture_file.h"
#include "files/text_capture.h"
#include "pd/analysis_tree.h"
#include "pd/message_rows.h"
#include "pd/pd_full_decode.h"

namespace tq::cli {

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Usage(const char* line) {
    std::fprintf(stderr, "usage: tq740-cli %s\n", line);
    return kExitUsage;
}

// Opens a capture file as the program's "打开" does. On failure the program's own message (or, where
// the program stays silent, a short note) goes to stderr.
std::optional<TStoredCapture> OpenCapture(const std::string& path) {
    CaptureReadResult read = ReadCaptureFile(path);
    switch (read.Status) {
        case CaptureReadStatus::Ok:
            if (read.Shortened) {
                std::fprintf(stderr, "%s: the file ends inside its raw data; %d raw bytes read\n",
                             path.c_str(), read.Capture.Header.RawLength);
            }
            return std::move(read.Capture);
        case CaptureReadStatus::Missing:
            std::fprintf(stderr, "%s: no such file\n", path.c_str());
            break;
        case CaptureReadStatus::NotCapture:
            std::fprintf(stderr, "%s: not a capture file (no PDW signature)\n", path.c_str());
            break;
        default:
            std::fprintf(stderr, "%s\n", read.Message.c_str());
            break;
    }
    return std::nullopt;
}

int WriteOut(std::string_view text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "tq740-cli: cannot write the output\n");
        return kExitFailure;
    }
    return 0;
}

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
        size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 0;
        bool valid = length > 0 && byte <= 0xF4 && i + length <= text.size();
        for (size_t k = 1; valid && k < length; ++k) {
            valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        }
        if (valid) {  // no overlong forms, no surrogates, nothing above U+10FFFF
            auto second = static_cast<unsigned char>(text[i + 1]);
            valid = !(byte == 0xC0 || byte == 0xC1 || (byte == 0xE0 && second < 0xA0) ||
                      (byte == 0xED && second >= 0xA0) || (byte == 0xF0 && second < 0x90) ||
                      (byte == 0xF4 && second >= 0x90));
        }
        if (valid) {
            out.append(text.substr(i, length));
            i += length;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out += '"';
    return out;
}

std::string SopText(const TPdPacket& packet) {
    if (packet.SopKind == kHardReset) return "Hard Reset";
    if (packet.SopKind == kCableReset) return "Cable Reset";
    return packet.SopName;
}

// The full decode's fields as a JSON list; a field with children carries them as "fields".
std::string FieldsJson(const std::vector<TPdField>& fields) {
    std::string json = "[";
    for (size_t i = 0; i < fields.size(); ++i) {
        const TPdField& field = fields[i];
        if (i > 0) json += ',';
        json += "{\"name\":" + JsonString(field.Name) + ",\"value\":" + JsonString(field.Value) +
                ",\"text\":" + JsonString(field.Text);
        if (!field.Children.empty()) json += ",\"fields\":" + FieldsJson(field.Children);
        json += '}';
    }
    return json + "]";
}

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

// One object per packet, one per line, in a JSON array.
std::string PacketsJson(const TCaptureRecord& record) {
    const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
    std::vector<TMessageRow> rows = BuildMessageRows(record.DecodeLists.Packets, record.VbusSamples);
    TPdDecoder decoder;
    std::string json = "[\n";
    for (size_t i = 0; i < packets.size(); ++i) {
        const TPdPacket& packet = packets[i];
        std::string objects;
        for (int k = 0; k < packet.ObjectCount(); ++k) {
            if (k > 0) objects += ',';
            objects += std::to_string(packet.Objects[static_cast<size_t>(k)]);
        }
        const std::string& type = i < rows.size() ? rows[i].Texts[2] : packet.TypeName;
        const std::string& description = i < rows.size() ? rows[i].Texts[3] : packet.Description;
        json +=
            "{\"index\":" + std::to_string(i + 1) + ",\"start_tick\":" + std::to_string(packet.StartTick) +
            ",\"end_tick\":" + std::to_string(packet.EndTick) + ",\"sop\":" + JsonString(SopText(packet)) +
            ",\"sop_kind\":" + std::to_string(packet.SopKind) +
            ",\"header\":" + std::to_string(packet.Header) + ",\"objects\":[" + objects +
            "],\"type\":" + JsonString(type) + ",\"description\":" + JsonString(description) +
            ",\"pd\":" + PdJson(decoder.Decode(packet)) + "}";
        json += i + 1 < packets.size() ? ",\n" : "\n";
    }
    json += "]\n";
    return json;
}

}  // namespace

int RunDecode(const Args& args) {
    bool json = false;
    std::optional<std::string> path;
    for (const std::string& arg : args) {
        if (arg == "--json") {
            json = true;
        } else if (!path && !(arg.size() > 1 && arg[0] == '-')) {
            path = arg;
        } else {
            return Usage("decode [--json] FILE");
        }
    }
    if (!path) return Usage("decode [--json] FILE");
    std::optional<TStoredCapture> capture = OpenCapture(*path);
    if (!capture) return kExitFailure;
    TCaptureRecord record = BuildCaptureRecord(*capture);
    if (json) return WriteOut(PacketsJson(record));
    // The text "复制全部内容" copies for the capture shown in slot CH1, ended like its other lines.
    return WriteOut(CopyAllText(BuildMessageList(record.DecodeLists.Packets, record.VbusSamples, 0, 0)) +
                    "\r\n");
}

int RunTree(const Args& args) {
    constexpr const char* kUsage = "tree [--full] FILE INDEX";
    const bool full = !args.empty() && args[0] == "--full";
    const Args rest(args.begin() + (full ? 1 : 0), args.end());
    if (rest.size() != 2) return Usage(kUsage);
    int index = 0;
    const std::string& indexText = rest[1];
    auto [end, error] = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
    if (error != std::errc() || end != indexText.data() + indexText.size()) return Usage(kUsage);
    std::optional<TStoredCapture> capture = OpenCapture(rest[0]);
    if (!capture) return kExitFailure;
    TCaptureRecord record = BuildCaptureRecord(*capture);
    const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
    if (index < 1 || static_cast<size_t>(index) > packets.size()) {
        std::fprintf(stderr, "%s: no packet %s (the capture holds %zu)\n", rest[0].c_str(), indexText.c_str(),
                     packets.size());
        return kExitFailure;
    }
    // --full: the text of the full decode pane; otherwise the designed tree's copy text.
    if (full) return WriteOut(PdDecodeText(DecodePacketAt(packets, static_cast<size_t>(index - 1))));
    return WriteOut(TreeCopyText(BuildAnalysisTree(packets[static_cast<size_t>(index - 1)]).Nodes));
}

int RunExport(const Args& args) {
    if (args.size() != 2) return Usage("export FILE.pdw OUT.txt");
    std::optional<TStoredCapture> capture = OpenCapture(args[0]);
    if (!capture) return kExitFailure;
    if (!ExportCaptureText(*capture, args[1])) {
        std::fprintf(stderr, "%s\n", kSaveFailMessage);
        return kExitFailure;
    }
    return 0;
}

int RunImport(const Args& args) {
    if (args.size() != 2) return Usage("import FILE.txt OUT.pdw");
    std::optional<TStoredCapture> capture = OpenCapture(args[0]);
    if (!capture) return kExitFailure;
    if (!SaveCaptureFile(args[1], *capture)) {
        std::fprintf(stderr, "%s\n", kSaveFailMessage);
        return kExitFailure;
    }
    return 0;
}

}  // namespace tq::cli
