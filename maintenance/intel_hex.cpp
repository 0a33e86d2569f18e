/*
 * Reads Intel HEX line by line and copies data records into a buffer, relative to a base address.
 * NextLine splits the text, and LineBytes decodes the digits after ':'. In ParseIntelHex, each
 * record's length, checksum and type decide whether it is applied, ends the text or refuses it.
 * Only the type-4 upper address half and the highest offset written carry over between records.
 * Every refusal goes through one lambda, which records the line number and the reason.
 */
#include "maintenance/intel_hex.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace tq {
namespace {

enum RecordType : uint8_t {
    kData = 0,
    kEndOfFile = 1,
    kExtendedSegmentAddress = 2,
    kStartSegmentAddress = 3,
    kExtendedLinearAddress = 4,
    kStartLinearAddress = 5,
};

std::optional<uint8_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

// The bytes of one line after its ':', or nothing when a pair is not two upper-case hex digits.
bool LineBytes(std::string_view digits, std::vector<uint8_t>& bytes) {
    bytes.clear();
    for (size_t i = 0; i < digits.size(); i += 2) {
        // An odd count of digits leaves a lone last digit and refuses the line.
        if (i + 1 >= digits.size()) return false;
        auto high = HexDigit(digits[i]);
        auto low = HexDigit(digits[i + 1]);
        if (!high || !low) return false;
        bytes.push_back(static_cast<uint8_t>(*high << 4 | *low));
    }
    return true;
}

// The next line of the text (without its line break, CR LF or LF or CR) and where the rest begins.
std::string_view NextLine(std::string_view text, size_t& at) {
    const size_t begin = at;
    size_t end = text.find_first_of("\r\n", begin);
    if (end == std::string_view::npos) {
        at = text.size();
        return text.substr(begin);
    }
    at = end + 1;
    // CR LF is consumed as one break. A lone CR or LF also ends a line, so a blank line between
    // records is refused.
    if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
    return text.substr(begin, end - begin);
}

std::string Hex32(uint64_t value) {
    char text[24];
    // Takes 64 bits so that a range end beyond 32 bits still prints whole.
    std::snprintf(text, sizeof text, "0x%08llX", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

std::string IntelHexProblem::Text() const {
    return Line == 0 ? Reason : "line " + std::to_string(Line) + ": " + Reason;
}

uint32_t ParseIntelHex(std::string_view text, std::span<uint8_t> buffer, uint32_t base,
                       IntelHexProblem* problem) {
    size_t number = 0;
    auto refuse = [&](std::string reason) -> uint32_t {
        if (problem) *problem = {number, std::move(reason)};
        return 0;
    };
    uint32_t extended = 0;
    uint32_t highest = 0;
    std::vector<uint8_t> bytes;
    if (text.empty()) return refuse("the text is empty");
    size_t at = 0;
    while (at < text.size()) {
        std::string_view line = NextLine(text, at);
        ++number;
        if (line.empty() || line[0] != ':') return refuse("the line does not start with ':'");
        if (!LineBytes(line.substr(1), bytes) || bytes.empty())
            return refuse("not pairs of upper-case hex digits after the ':'");
        const uint8_t length = bytes[0];
        if (length == 0) return highest + 1;  // the end record; its type and checksum are not looked at
        if (bytes.size() < length + 5u) return refuse("the record is shorter than its length byte says");
        uint8_t sum = 0;
        // Count, two address bytes, type, data and checksum must sum to 0 mod 256. For
        // :0100000041BE, 01+00+00+00+41+BE = 0x100. Bytes beyond these go unchecked.
        for (size_t i = 0; i < length + 5u; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
        if (sum != 0) return refuse("wrong record checksum");
        const uint32_t address = static_cast<uint32_t>(bytes[1] << 8 | bytes[2]);
        const uint8_t type = bytes[3];
        const uint8_t* data = bytes.data() + 4;
        switch (type) {
            case kExtendedLinearAddress:
                if (length != 2 || address != 0) return refuse("an extended address record of another form");
                // Sets the upper 16 address bits for the data records that follow, until the next
                // type-4 record.
                extended = static_cast<uint32_t>(data[0] << 8 | data[1]);
                break;
            case kData: {
                // Computed in 64 bits so the bounds check cannot wrap. For example, extended
                // 0x0800 and address 0xC000 give 0x0800C000, which is offset 0 when base is
                // 0x0800C000.
                const uint64_t first = uint64_t{address} + uint64_t{extended} * 65536u;
                if (first < base || first + length > uint64_t{base} + buffer.size()) {
                    return refuse("data at " + Hex32(first) + " lies outside " + Hex32(base) + ".." +
                                  Hex32(uint64_t{base} + buffer.size() - 1));
                }
                const uint32_t offset = static_cast<uint32_t>(first - base);
                std::copy_n(data, length, buffer.begin() + offset);
                // Overlapping records overwrite each other. Only the highest end is kept, not the
                // count of bytes written.
                highest = std::max(highest, offset + length - 1u);
                break;
            }
            case kExtendedSegmentAddress:
                return refuse("a segment address record (type 02), which this program cannot place");
            case kEndOfFile:
            case kStartSegmentAddress:
            case kStartLinearAddress:
                break;  // start addresses say nothing about where bytes go
            default:
                return refuse("record type " + std::to_string(type) + " is not an Intel HEX record type");
        }
    }
    // The refusal after the loop belongs to no line.
    number = 0;
    return refuse("the text ends without an end record");
}

}  // namespace tq
