// decode, tree, export and import: capture files through the program's own readers and writers.
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "capture/capture_record.h"
#include "cli/commands.h"
#include "cli/open_capture.h"
#include "files/capture_file.h"
#include "files/text_capture.h"
#include "interchange/message_export.h"
#include "pd/analysis_tree.h"
#include "pd/message_rows.h"
#include "pd/pd_full_decode.h"

namespace tq::cli {

int RunDecode(const Args& args) {
    constexpr const char* kUsage = "decode [--json|--csv] [--channel NAME] [--part N] FILE";
    Args rest = args;
    CaptureChoice choice;
    // Channel and part options go first; what is left must be flags and one file name.
    if (!TakeCaptureChoice(rest, choice)) return Usage(kUsage);
    bool json = false;
    bool csv = false;
    std::optional<std::string> path;
    for (const std::string& arg : rest) {
        if (arg == "--json") {
            json = true;
        } else if (arg == "--csv") {
            csv = true;
        } else if (!path && !(arg.size() > 1 && arg[0] == '-')) {
            path = arg;
        } else {
            return Usage(kUsage);
        }
    }
    // --json together with --csv is refused rather than letting one of them win.
    if (!path || (json && csv)) return Usage(kUsage);
    std::optional<TStoredCapture> capture = OpenCapture(*path, choice);
    if (!capture) return kExitFailure;
    TCaptureRecord record = BuildCaptureRecord(*capture);
    // A decode fault is only noted on stderr: the packets decoded before it are still written, and
    // the exit status comes from the write alone.
    if (!record.DecodeLists.Fault.empty())
        std::fprintf(stderr, "tq740-cli: decoding stopped after %zu messages: %s\n",
                     record.DecodeLists.Packets.size(), record.DecodeLists.Fault.c_str());
    if (json) return WriteOut(MessagesJson(record));
    if (csv) return WriteOut(MessagesCsv(record));
    // The text "复制全部内容" copies for the capture shown in slot CH1, ended like its other lines.
    return WriteOut(
        CopyAllText(BuildMessageList(record.DecodeLists.Packets, record.Analysis, record.VbusSamples, 0, 0)) +
        "\r\n");
}

int RunTree(const Args& args) {
    constexpr const char* kUsage = "tree [--full] [--channel NAME] [--part N] FILE INDEX";
    // --full counts only as the first argument; anywhere else it is not read as this option.
    const bool full = !args.empty() && args[0] == "--full";
    Args rest(args.begin() + (full ? 1 : 0), args.end());
    CaptureChoice choice;
    if (!TakeCaptureChoice(rest, choice) || rest.size() != 2) return Usage(kUsage);
    int index = 0;
    const std::string& indexText = rest[1];
    // The whole INDEX must parse as an int: "3x", an empty text or a leading + is a usage error,
    // while "-1" parses and is refused below as out of range.
    auto [end, error] = std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
    if (error != std::errc() || end != indexText.data() + indexText.size()) return Usage(kUsage);
    std::optional<TStoredCapture> capture = OpenCapture(rest[0], choice);
    if (!capture) return kExitFailure;
    TCaptureRecord record = BuildCaptureRecord(*capture);
    const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
    // INDEX counts from 1 as in the message list: with 5 packets it accepts 1 to 5 and passes 0 to
    // 4 on.
    if (index < 1 || static_cast<size_t>(index) > packets.size()) {
        std::fprintf(stderr, "%s: no packet %s (the capture holds %zu)\n", rest[0].c_str(), indexText.c_str(),
                     packets.size());
        return kExitFailure;
    }
    // --full: the text of the full decode pane; otherwise the designed tree's copy text.
    if (full)
        return WriteOut(
            PdDecodeText(DecodePacketAt(packets, record.Analysis, static_cast<size_t>(index - 1))));
    return WriteOut(TreeCopyText(BuildAnalysisTree(packets, record.Analysis, index - 1).Nodes));
}

int RunExport(const Args& args) {
    // --pcapng is recognised only as the first argument, and everything after it is handed on.
    if (!args.empty() && args[0] == "--pcapng") return RunExportPcapng(Args(args.begin() + 1, args.end()));
    Args rest = args;
    const bool force = TakeForceOption(rest);
    if (rest.size() != 2) return Usage("export [--force] FILE.pdw OUT.txt");
    OutputFiles outputs({rest[0]});
    // The output name is checked before the capture is opened, so a bad or wrongly named output
    // fails without reading the input; --force lets through a name that says another format.
    if (!outputs.Add(rest[1], "txt", force)) return OutputFailure(outputs);
    std::optional<TStoredCapture> capture = OpenCapture(rest[0]);
    if (!capture) return kExitFailure;
    // The text is made from the stored header and raw bytes, not from the decoded packets.
    return CommitOutputs(outputs, {CaptureText(capture->Header, capture->RawData)});
}

int RunImport(const Args& args) {
    Args rest = args;
    const bool force = TakeForceOption(rest);
    if (rest.size() != 2) return Usage("import [--force] FILE.txt OUT.pdw");
    OutputFiles outputs({rest[0]});
    if (!outputs.Add(rest[1], "pdw", force)) return OutputFailure(outputs);
    std::optional<TStoredCapture> capture = OpenCapture(rest[0]);
    if (!capture) return kExitFailure;
    // Whatever format OpenCapture read is written back as .pdw bytes, copied into a string because
    // CommitOutputs takes text contents.
    const std::vector<uint8_t> bytes = PdwFileBytes(capture->Header, capture->RawData);
    return CommitOutputs(outputs, {std::string(bytes.begin(), bytes.end())});
}

}  // namespace tq::cli
