#pragma once
// The loader of Intel HEX texts, the form the instrument's two programs travel in.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tq {

// Why a text was refused: the line (counted from 1) and what is wrong with it.
struct IntelHexProblem {
    size_t Line = 0;
    std::string Reason;
    // "line 12: <reason>"
    std::string Text() const;
};

// Loads the data records of the text into the buffer at (record address - base), the address
// extended by type-4 records. Returns the highest offset written plus one, or 0 when the text is
// refused (*problem then says where and why):
// - it is not valid Intel HEX: a line not starting with ':', a character other than 0-9 and A-F
//   (upper case only), a record shorter than its length byte says, a wrong record checksum, or
//   no end record (a text cut short is never taken for a whole program);
// - it holds what the program cannot place: a segment address record (type 2, whose addresses the
//   loader does not apply), an extended address record of another form than length 2 at address
//   0, a record type Intel HEX does not have, or a data byte outside the buffer (below base or
//   at or beyond base + buffer size). Flashing such an image would put bytes where they do not
//   belong, which can leave the instrument unable to start.
// The first record of length 0 ends the text. The start address records (types 3 and 5) are
// ignored.
uint32_t ParseIntelHex(std::string_view text, std::span<uint8_t> buffer, uint32_t base,
                       IntelHexProblem* problem = nullptr);

}  // namespace tq
