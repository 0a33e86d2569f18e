/*
 * Turns a link trace, a text of timed output reports, input bodies, lost-line notes and an end
 * mark, into a readable listing and a closing summary. DecodeTrace reads lines under a length cap
 * and hands each to Decoder, which rebuilds commands from output reports (magic, length, code,
 * then continuations) and reply blocks from 64-byte input bodies through ReplyFraming, checking
 * each block's byte sum. Good blocks are described by kind; capture fragments go on through
 * CaptureReassembly, and a finished capture is stored, decoded and its message list printed
 * indented under it. A half-built command and block carry across lines until a lost-lines note
 * discards both; Finish reports what is still open and prints the counts.
 */
#include "link/trace_decoder.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_intake.h"
#include "capture/capture_record.h"
#include "link/capture_reassembly.h"
#include "link/device_info.h"
#include "link/inbound_packets.h"
#include "link/report_framing.h"
#include "link/trace_line.h"
#include "link/wire_names.h"
#include "misc/number_text.h"
#include "pd/identity_view.h"
#include "pd/message_rows.h"

namespace tq {

namespace {

// Above any command the program sends (a firmware block is 2060 bytes): such a length is a fault.
constexpr uint32_t kLongestCommand = 4096;

// At most `most` bytes as upper-case pairs with spaces between; {0xAA, 0x01, 0x02} with most 2
// gives "AA 01 ...".
std::string Hex(std::span<const uint8_t> bytes, size_t most) {
    std::string text;
    char byte[4];
    for (size_t i = 0; i < std::min(bytes.size(), most); ++i) {
        std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", bytes[i]);
        text += byte;
    }
    if (bytes.size() > most) text += " ...";
    return text;
}

// Quote and backslash get a backslash, bytes below 0x20 become \xNN (a line feed is "\x0A"), and
// bytes from 0x80 pass unchanged so UTF-8 text stays readable.
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            quoted += escaped;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

// "1 byte", "0 bytes", "64 bytes".
std::string Bytes(size_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// Keeps the completed capture blocks that the reassembly hands on.
class CaptureCollector : public LinkEvents {
public:
    // Each call overwrites the previous block; Reassemble clears Completed before every fragment,
    // so it tells whether that fragment finished a capture.
    void OnCaptureBlock(std::span<const uint8_t> block, std::span<const uint8_t> lastPayload) override {
        Block.assign(block.begin(), block.end());
        LastPayload.assign(lastPayload.begin(), lastPayload.end());
        Completed = true;
    }
    std::vector<uint8_t> Block;
    std::vector<uint8_t> LastPayload;
    bool Completed = false;
};

class Decoder {
public:
    explicit Decoder(std::ostream& out) : out_(out) {}

    // `number` is the 1-based line number, used only in the unreadable-line message.
    void Line(std::string_view text, size_t number) {
        const std::optional<TraceLine> line = ParseTraceLine(text);
        if (!line) {
            ++summary_.UnreadableLines;
            out_ << "line " << number << ": not a trace line\n";
            return;
        }
        switch (line->What) {
            case TraceLine::Kind::Comment:
                return;
            case TraceLine::Kind::Out:
                Out(*line);
                return;
            case TraceLine::Kind::In:
                In(*line);
                return;
            case TraceLine::Kind::Lost:
                summary_.LostLines += line->Count;
                Say(line->Micros, "LOST",
                    std::to_string(line->Count) +
                        " lines the trace could not keep up with are missing here; "
                        "blocks and commands around them may look broken");
                // What was being put together is incomplete now.
                command_.reset();
                framing_.Reset();
                return;
            case TraceLine::Kind::End:
                // An end line marks that the trace stopped at its size bound.
                summary_.ReachedSizeBound = true;
                Say(line->Micros, "END", line->Text);
                return;
        }
    }

    TraceSummary Finish() {
        // A command still waiting for continuation reports counts as a framing problem.
        if (command_) Problem(command_->Micros, "OUT", "the trace ends inside " + CommandTitle(*command_));
        // The program ended, or the cable was pulled, while the instrument was sending: not a fault.
        if (framing_.InBlock()) {
            Say(blockMicros_, "IN",
                "the trace ends inside " + KindTitle(blockKind_) + " after " +
                    std::to_string(payload_.size()) + " of " + Bytes(framing_.Length()));
        }
        // The counts are printed always; the lost and unreadable parts only when nonzero.
        out_ << "\n"
             << summary_.OutReports << " output reports, " << summary_.Commands << " commands; "
             << summary_.InBodies << " input bodies, " << summary_.Blocks << " reply blocks ("
             << summary_.BadChecksums << " with a bad checksum); " << summary_.Captures << " captures; "
             << summary_.FramingProblems << " framing problems";
        if (summary_.LostLines) out_ << "; " << summary_.LostLines << " lines lost";
        if (summary_.UnreadableLines) out_ << "; " << summary_.UnreadableLines << " unreadable lines";
        out_ << "\n";
        return summary_;
    }

private:
    // Length is the announced payload size; Payload grows report by report until it equals it, and
    // Reports counts the reports used.
    struct PendingCommand {
        uint64_t Micros = 0;
        uint8_t Code = 0;
        uint32_t Length = 0;
        size_t Reports = 0;
        std::vector<uint8_t> Payload;
    };

    void Say(uint64_t micros, const char* direction, const std::string& text) {
        const std::string time = TraceTimeText(micros);
        // Times right-aligned, so that the directions line up for traces of up to a day.
        if (time.size() < 12) out_ << std::string(12 - time.size(), ' ');
        // A two-letter direction gets one more space, so "IN" text lines up with "OUT" text.
        out_ << time << ' ' << direction << (direction[2] ? " " : "  ") << text << '\n';
    }
    void Problem(uint64_t micros, const char* direction, const std::string& text) {
        ++summary_.FramingProblems;
        Say(micros, direction, "framing problem: " + text);
    }

    static std::string CommandTitle(const PendingCommand& c) {
        const CommandInfo* info = FindCommand(c.Code);
        return std::string(info ? info->Name : "unknown command") + " (" + std::to_string(c.Code) + ")";
    }

    // --- commands ---

    void Out(const TraceLine& line) {
        ++summary_.OutReports;
        // A report of the wrong size is counted and skipped; a pending command stays pending.
        if (line.Bytes.size() != kTraceOutBytes) {
            Problem(line.Micros, "OUT", "an output report of " + Bytes(line.Bytes.size()) + " instead of 65");
            return;
        }
        const std::span<const uint8_t> report(line.Bytes);
        // A nonzero report id is reported, but the report is still used.
        if (report[0] != 0)
            Problem(line.Micros, "OUT", "report id " + std::to_string(report[0]) + " instead of 0");
        // While a command is pending, every correct-size report is taken as its continuation, even
        // one that starts with the magic.
        if (command_) {
            // A continuation: the next 64 payload bytes.
            const size_t part =
                std::min<size_t>(command_->Length - command_->Payload.size(), kContinuationPayload);
            command_->Payload.insert(command_->Payload.end(), report.begin() + 1, report.begin() + 1 + part);
            ++command_->Reports;
            if (command_->Payload.size() == command_->Length) FinishCommand();
            return;
        }
        // The magic follows the id byte, at bytes 1 to 4.
        if (!std::equal(kCommandMagic.begin(), kCommandMagic.end(), report.begin() + 1)) {
            Problem(line.Micros, "OUT",
                    "a report that starts no command (no AA AA 55 55): " + Hex(report, 16));
            return;
        }
        PendingCommand c;
        c.Micros = line.Micros;
        // Header layout after the magic: payload length at bytes 5 to 8, the code at byte 9,
        // payload from byte 10.
        c.Length = LoadU32(report, 5);
        c.Code = report[9];
        c.Reports = 1;
        const size_t first = std::min<size_t>(c.Length, kFirstReportPayload);
        c.Payload.assign(report.begin() + 10, report.begin() + 10 + first);
        // An oversized length is reported and the command dropped, so the following reports are
        // checked for the magic again rather than swallowed as continuations.
        if (c.Length > kLongestCommand) {
            Problem(line.Micros, "OUT",
                    CommandTitle(c) + " announces " + Bytes(c.Length) + ", more than any command carries");
            return;
        }
        command_ = std::move(c);
        // A command whose payload fits the first report ends here.
        if (command_->Payload.size() == command_->Length) FinishCommand();
    }

    void FinishCommand() {
        // command_ is empty from here on, so the next report is read as a new command.
        const PendingCommand c = std::move(*command_);
        command_.reset();
        ++summary_.Commands;
        std::string text = CommandTitle(c) + ", " + Bytes(c.Payload.size());
        if (c.Reports > 1) text += " in " + std::to_string(c.Reports) + " reports";
        const CommandInfo* info = FindCommand(c.Code);
        if (!info) {
            Say(c.Micros, "OUT", text + ": " + Hex(c.Payload, 32));
            return;
        }
        std::string fields;
        // Each known field is rendered from the payload; empty texts are left out.
        for (const WireField& field : info->Fields) {
            const std::string f = WireFieldText(field, c.Payload);
            if (!f.empty()) fields += (fields.empty() ? "" : ", ") + f;
        }
        // The command's trailing note is added only when it has one and the payload has the
        // expected length.
        if (*info->Rest && c.Payload.size() == info->Length) fields += std::string(", ") + info->Rest;
        Say(c.Micros, "OUT", text + (fields.empty() ? "" : ": " + fields));
        // A length mismatch is still printed above, then counted as a problem.
        if (c.Payload.size() != info->Length) {
            Problem(c.Micros, "OUT",
                    std::string(info->Name) + " carries " + std::to_string(info->Length) + " payload bytes");
        }
        // The latest device-info nonce is kept to unmask the reply to it later.
        if (c.Code == cmdDeviceInfo && c.Payload.size() >= 4) lastNonce_ = LoadU32(c.Payload, 0);
    }

    // --- replies ---

    void In(const TraceLine& line) {
        ++summary_.InBodies;
        if (line.Bytes.size() != kTraceInBytes) {
            Problem(line.Micros, "IN", "an input body of " + Bytes(line.Bytes.size()) + " instead of 64");
            return;
        }
        const std::span<const uint8_t, kReportBodySize> body(line.Bytes.data(), kReportBodySize);
        // Feed decides whether a body starts, continues, ends or overflows a block; a body with no
        // block open is Ignored.
        switch (framing_.Feed(body)) {
            case ReplyFraming::Step::Ignored:
                Problem(line.Micros, "IN", "a body outside any reply block: " + Hex(body, 16));
                return;
            case ReplyFraming::Step::Header:
                blockMicros_ = line.Micros;
                // Header body layout: byte sum of the payload at bytes 12 to 15, block kind at 16
                // to 19.
                blockChecksum_ = LoadU32(body, 12);
                blockKind_ = LoadU32(body, 16);
                payload_.clear();
                return;
            case ReplyFraming::Step::Payload:
                payload_.insert(payload_.end(), body.begin(), body.end());
                return;
            // The last body is appended whole; FinishBlock cuts off the padding past the block's
            // length.
            case ReplyFraming::Step::Reached:
                payload_.insert(payload_.end(), body.begin(), body.end());
                FinishBlock();
                return;
            // The block is reported at the time of its header.
            case ReplyFraming::Step::Abandoned:
                Problem(
                    blockMicros_, "IN",
                    "a reply block longer than " + std::to_string(kReplyBufferSize) + " bytes, abandoned");
                return;
        }
    }

    std::string KindTitle(uint32_t kind) const {
        const char* name = ReplyKindName(kind);
        return std::string(*name ? name : "unknown kind") + " (" + std::to_string(kind) + ")";
    }

    void FinishBlock() {
        const uint32_t length = framing_.Length();
        // A 100-byte block arrives in two bodies, 128 bytes, and is cut to 100 before summing, so
        // padding never enters the sum.
        payload_.resize(length);
        const uint32_t sum = ByteSum(payload_);
        std::string text = KindTitle(blockKind_) + ", " + Bytes(length);
        // A block with a bad sum is neither counted as a block nor passed to reassembly.
        if (sum != blockChecksum_) {
            ++summary_.BadChecksums;
            char detail[96];
            std::snprintf(detail, sizeof detail, ": checksum 0x%08X in the header, 0x%08X summed; dropped",
                          blockChecksum_, sum);
            Say(blockMicros_, "IN", text + detail);
            return;
        }
        ++summary_.Blocks;
        Say(blockMicros_, "IN", text + PayloadText(blockKind_, payload_));
        if (blockKind_ == pktCaptureFragment) Reassemble();
    }

    // A kind whose parser rejects the payload breaks out of the switch to the "too short" text;
    // unknown kinds show raw bytes.
    std::string PayloadText(uint32_t kind, std::span<const uint8_t> p) {
        char text[256];
        switch (kind) {
            case pktDebugText:
                return ": " + Quoted(DebugText(p));
            case pktLiveReadings:
                if (auto r = ParseLiveReadings(p)) {
                    std::snprintf(
                        text, sizeof text, ": VBUS %s V, %s A, D+ %s V, D- %s V, CC1 %s V, CC2 %s V",
                        FormatMilli(r->VbusMillivolts, 3).c_str(), FormatMilli(r->VbusMilliamps, 3).c_str(),
                        FormatMilli(r->DpMillivolts, 3).c_str(), FormatMilli(r->DmMillivolts, 3).c_str(),
                        FormatMilli(r->Cc1Millivolts, 3).c_str(), FormatMilli(r->Cc2Millivolts, 3).c_str());
                    return text;
                }
                break;
            case pktCalibValue:
                if (p.size() >= kCalibValueSize) {
                    return ": quantity " + std::to_string(p[0]) + ", value " + CalibrationText(LoadI32(p, 4));
                }
                break;
            case pktCalibValues:
                if (p.size() >= kCalibValuesSize) {
                    std::string values = ":";
                    // Six calibration values, 4 bytes apart from the start.
                    for (size_t i = 0; i < 6; ++i) values += " " + CalibrationText(LoadI32(p, 4 * i));
                    return values;
                }
                break;
            case pktSamples: {
                // An odd last byte is ignored: 5 bytes give 2 samples.
                const size_t count = p.size() / 2;
                if (count == 0) return ": no samples";
                uint16_t low = 0xFFFF, high = 0;
                for (size_t i = 0; i < count; ++i) {
                    low = std::min(low, LoadU16(p, 2 * i));
                    high = std::max(high, LoadU16(p, 2 * i));
                }
                std::snprintf(text, sizeof text, ": %zu samples from %u to %u", count, low, high);
                return text;
            }
            case pktCaptureFragment:
                if (auto f = ParseCaptureFragment(p)) {
                    // CcLine counts from 0, shown as CC1 or CC2.
                    std::snprintf(text, sizeof text, ": CC%d tag %u, end %u, level %u, %u capture bytes",
                                  f->CcLine + 1, f->Tag, f->End, f->LineLevel, f->Size);
                    return text;
                }
                break;
            case pktEMarker:
                if (auto id = IdentityFromEMarkerReply(p)) {
                    std::snprintf(text, sizeof text,
                                  ": ID Header 0x%08X, Cert Stat 0x%08X, Product 0x%08X, Cable 0x%08X%s",
                                  id->IdHeaderVdo, id->CertStatVdo, id->ProductVdo, id->CableVdo,
                                  id->HasCableVdo ? "" : " (not valid)");
                    return text;
                }
                break;
            case pktScreenSetup:
                if (p.size() >= 2) {
                    std::snprintf(text, sizeof text, ": setting %u, option %u", p[0], p[1]);
                    return text;
                }
                break;
            case pktDeviceInfo:
                if (p.size() >= kDeviceInfoReplySize) {
                    // Without an earlier device-info command the reply cannot be unmasked and is
                    // shown raw.
                    if (!lastNonce_) return ": " + Hex(p, 36) + " (no request nonce seen to unmask it)";
                    const TDeviceInfo info = UnmaskDeviceInfo(p.first<kDeviceInfoReplySize>(), *lastNonce_);
                    const uint32_t date = info.FirmwareDate();
                    std::snprintf(text, sizeof text,
                                  ": serial %010u, hardware %u.%02u, BIOS %u.%02u, firmware %u.%02u.%02u, "
                                  "checksum 0x%08X",
                                  info.Serial(), info.HardwareVersion() / 100, info.HardwareVersion() % 100,
                                  info.BiosVersion() / 100, info.BiosVersion() % 100, date / 10000,
                                  date / 100 % 100, date % 100, info.FirmwareChecksum());
                    return text;
                }
                break;
            default:
                return ": " + Hex(p, 32);
        }
        return ": too short for its kind: " + Hex(p, 32);
    }

    void Reassemble() {
        // Cleared before every fragment, so a stale completion from an earlier fragment is not
        // reported again.
        collector_.Completed = false;
        reassembly_.HandleFragment(payload_, collector_);
        if (!collector_.Completed) return;
        // A completed capture too short to keep gives nothing and is not counted.
        std::optional<TStoredCapture> stored =
            ReceivedCapture(ReceivedBlock{collector_.Block, collector_.LastPayload}, CaptureAcceptance{});
        if (!stored) {
            Say(blockMicros_, "IN", "capture complete, but too short to keep");
            return;
        }
        ++summary_.Captures;
        const TCaptureRecord record = BuildCaptureRecord(*stored);
        Say(blockMicros_, "IN",
            "capture " + std::to_string(summary_.Captures) + " complete: CC" +
                std::to_string(stored->Header.CcLine + 1) + ", " + std::to_string(stored->Header.RawLength) +
                " coded bytes, " + std::to_string(record.DecodeLists.Packets.size()) + " messages");
        const std::string list = CopyAllText(
            BuildMessageList(record.DecodeLists.Packets, record.Analysis, record.VbusSamples, 0, 0));
        size_t start = 0;
        while (start < list.size()) {
            size_t end = list.find('\n', start);
            if (end == std::string::npos) end = list.size();
            std::string row = list.substr(start, end - start);
            if (!row.empty() && row.back() == '\r') row.pop_back();
            // The 17 spaces are the 12-character time, one space and the 4-character direction
            // column, so rows start under the block text; carriage returns and empty rows are
            // dropped.
            if (!row.empty()) out_ << std::string(17, ' ') << row << '\n';
            start = end + 1;
        }
    }

    std::ostream& out_;
    TraceSummary summary_;
    std::optional<PendingCommand> command_;
    std::optional<uint32_t> lastNonce_;
    ReplyFraming framing_;
    uint64_t blockMicros_ = 0;
    uint32_t blockChecksum_ = 0;
    uint32_t blockKind_ = 0;
    std::vector<uint8_t> payload_;
    CaptureReassembly reassembly_;
    CaptureCollector collector_;
};

}  // namespace

namespace {

// Line covers a final line with no line feed too; End means nothing at all was read.
enum class LineRead { Line, End, TooLong };

// The next line of the stream without its line feed, at most kTraceMaxLineBytes long.
LineRead NextLine(std::streambuf& in, std::string& line) {
    line.clear();
    bool any = false;
    for (int c = in.sbumpc(); c != std::char_traits<char>::eof(); c = in.sbumpc()) {
        any = true;
        if (c == '\n') return LineRead::Line;
        if (line.size() == kTraceMaxLineBytes) return LineRead::TooLong;
        line.push_back(static_cast<char>(c));
    }
    return any ? LineRead::Line : LineRead::End;
}

}  // namespace

// A missing stream buffer counts as a failed read; Finish still runs, so the output always ends
// with the summary.
TraceSummary DecodeTrace(std::istream& in, std::ostream& out) {
    Decoder decoder(out);
    std::string line;
    line.reserve(kTraceMaxLineBytes);
    size_t number = 0;
    size_t longLine = 0;
    bool readFailed = in.rdbuf() == nullptr;
    try {
        for (LineRead read; !readFailed && (read = NextLine(*in.rdbuf(), line)) != LineRead::End;) {
            ++number;
            if (read == LineRead::TooLong) {
                longLine = number;
                out << "line " << number << ": longer than " << kTraceMaxLineBytes
                    << " bytes; no trace has such lines, reading stops here\n";
                // Nothing after a too-long line is read; LongLine keeps its number for the caller.
                break;
            }
            decoder.Line(line, number);
        }
    } catch (const std::exception&) {
        // The stream buffer of a file reports a read error (a folder, an I/O error) by throwing.
        readFailed = true;
    }
    // Finish runs after a read error too, so open commands and blocks are still reported.
    TraceSummary summary = decoder.Finish();
    summary.LongLine = longLine;
    summary.ReadFailed = readFailed;
    return summary;
}

}  // namespace tq
