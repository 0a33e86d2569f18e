#pragma once
// One line of a link trace file. Every report the program writes and every report body it reads is
// one line: milliseconds since the trace began (three decimals), OUT or IN, and the bytes in upper-case
// hex separated by blanks (65 bytes of an output report, report id first; 64 bytes of an input body).
// Two more kinds of line say what the trace itself did: LOST (lines the writer could not keep up
// with were dropped here, with their count) and END (the size bound was reached). Lines starting
// with '#' are comments.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

enum class TraceDirection : uint8_t { Out, In };

inline constexpr size_t kTraceOutBytes = 65;  // an output report: report id, then the body
inline constexpr size_t kTraceInBytes = 64;   // an input report's body
// The longest line a reader takes. A bytes line is about 220 characters; comments may be longer,
// but a line beyond this is no trace (a file of zeros, a picture): reading stops there.
inline constexpr size_t kTraceMaxLineBytes = 4096;

// "1234.567 OUT 00 AA AA 55 55 ..." with a line feed.
void AppendTraceBytesLine(std::string& out, uint64_t micros, TraceDirection direction,
                          std::span<const uint8_t> bytes);
// "1234.567 LOST 17": 17 lines were dropped before this one.
void AppendTraceLostLine(std::string& out, uint64_t micros, uint64_t count);
// "1234.567 END size bound of 100000000 bytes reached; nothing after this is recorded".
void AppendTraceEndLine(std::string& out, uint64_t micros, uint64_t boundBytes);
// The comment that opens every trace file.
std::string TraceFileHeader();

struct TraceLine {
    enum class Kind { Out, In, Lost, End, Comment };
    Kind What = Kind::Comment;
    uint64_t Micros = 0;
    std::vector<uint8_t> Bytes;  // Out, In: as many as the line holds
    uint64_t Count = 0;          // Lost
    std::string Text;            // End, Comment: the rest of the line
};

// Nothing when the line is not a trace line (a blank line is a comment).
std::optional<TraceLine> ParseTraceLine(std::string_view line);

// Milliseconds with three decimals: 1234567 µs -> "1234.567".
std::string TraceTimeText(uint64_t micros);

}  // namespace tq
