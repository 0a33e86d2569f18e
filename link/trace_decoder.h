#pragma once
// Reads a link trace back (link/trace_line.h) and writes it readably: each command with its name
// and payload fields, each reply block put back together with its kind, payload and checksum,
// capture fragments reassembled into captures and decoded to their messages. Framing faults (a
// report that is not what the framing expects there, a bad checksum, lines the trace lost) are
// said where they happen.
#include <cstdint>
#include <istream>
#include <ostream>
#include <string_view>

namespace tq {

struct TraceSummary {
    size_t OutReports = 0;
    size_t InBodies = 0;
    size_t Commands = 0;         // complete commands
    size_t Blocks = 0;           // reply blocks with a matching checksum
    size_t BadChecksums = 0;     // reply blocks dropped for their checksum
    size_t FramingProblems = 0;  // reports or bodies that do not fit the framing
    size_t Captures = 0;         // captures reassembled and decoded
    uint64_t LostLines = 0;      // lines the trace itself dropped
    size_t UnreadableLines = 0;  // lines that are not trace lines
    bool ReachedSizeBound = false;
    size_t LongLine = 0;      // the number of a line longer than kTraceMaxLineBytes; reading stopped there
    bool ReadFailed = false;  // reading `in` failed; what came before was decoded
};

// Decodes the trace from `in` to `out` line by line, holding one line at a time, and returns what
// it found. A line longer than kTraceMaxLineBytes ends the reading (LongLine).
TraceSummary DecodeTrace(std::istream& in, std::ostream& out);

}  // namespace tq
