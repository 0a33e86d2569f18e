// The link trace reader (tq740-cli trace) on arbitrary bytes: it reads line by line, stops at the
// first line longer than the longest it takes, and whatever it says, it says without faults. A
// line it takes as a trace line prints back as one that parses to the same.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "link/trace_decoder.h"
#include "link/trace_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    std::ostringstream out;
    const tq::TraceSummary summary = tq::DecodeTrace(in, out);
    if (summary.ReadFailed) std::abort();
    // A line is reported too long exactly when the text holds one before any earlier stop.
    size_t number = 0, longLine = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        ++number;
        if (end - start > tq::kTraceMaxLineBytes) {
            longLine = number;
            break;
        }
        // Bytes lines print back as lines that parse the same.
        const std::string_view line(text.data() + start, end - start);
        if (std::optional<tq::TraceLine> parsed = tq::ParseTraceLine(line)) {
            if (parsed->What == tq::TraceLine::Kind::Out || parsed->What == tq::TraceLine::Kind::In) {
                std::string again;
                tq::AppendTraceBytesLine(again, parsed->Micros,
                                         parsed->What == tq::TraceLine::Kind::Out ? tq::TraceDirection::Out
                                                                                  : tq::TraceDirection::In,
                                         parsed->Bytes);
                again.pop_back();  // its line feed
                std::optional<tq::TraceLine> reparsed = tq::ParseTraceLine(again);
                if (!reparsed || reparsed->Bytes != parsed->Bytes || reparsed->Micros != parsed->Micros)
                    std::abort();
            }
        }
        start = end + 1;
    }
    if (summary.LongLine != longLine) std::abort();
    return 0;
}
