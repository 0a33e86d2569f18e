#pragma once
// The loader of Intel HEX texts, the form the instrument's two programs travel in.
#include <cstdint>
#include <span>
#include <string_view>

namespace tq {

// Loads the data records of the text into the buffer at (record address - base), the address
// extended by type-4 records. Returns the highest offset written plus one, or 0 when the text is
// not valid Intel HEX: a line not starting with ':', a character other than 0-9 and A-F (upper case
// only), a record shorter than its length byte says, a wrong record checksum, or no end record
// (a text cut short is never taken for a whole program). The first record of length 0 ends the
// text. Bytes whose offset is at or above the buffer size are skipped.
uint32_t ParseIntelHex(std::string_view text, std::span<uint8_t> buffer, uint32_t base);

}  // namespace tq
