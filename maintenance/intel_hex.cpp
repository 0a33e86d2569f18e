#include "maintenance/intel_hex.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace tq {
namespace {

std::optional<uint8_t> HexDigit(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    return std::nullopt;
}

// The bytes of one line after its ':', or nothing when a pair is not two upper-case hex digits.
bool LineBytes(std::string_view digits, std::vector<uint8_t>& bytes) {
    bytes.clear();
    for (size_t i = 0; i < digits.size(); i += 2) {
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
    if (text[end] == '\r' && at < text.size() && text[at] == '\n') ++at;
    return text.substr(begin, end - begin);
}

}  // namespace

uint32_t ParseIntelHex(std::string_view text, std::span<uint8_t> buffer, uint32_t base) {
    uint32_t extended = 0;
    uint32_t highest = 0;
    std::vector<uint8_t> bytes;
    size_t at = 0;
    while (at < text.size()) {
        std::string_view line = NextLine(text, at);
        if (line.empty() || line[0] != ':') return 0;
        if (!LineBytes(line.substr(1), bytes) || bytes.empty()) return 0;
        const uint8_t length = bytes[0];
        if (length == 0) return highest + 1;  // the end record; its type and checksum are not looked at
        if (bytes.size() < length + 5u) return 0;
        uint8_t sum = 0;
        for (size_t i = 0; i < length + 5u; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
        if (sum != 0) return 0;
        const uint32_t address = static_cast<uint32_t>(bytes[1] << 8 | bytes[2]);
        const uint8_t type = bytes[3];
        const uint8_t* data = bytes.data() + 4;
        if (length == 2 && address == 0 && type == 4) {
            extended = static_cast<uint32_t>(data[0] << 8 | data[1]);
        } else if (type == 0) {
            // Unsigned: an address below the base lands far beyond the buffer and is skipped.
            const uint32_t first = address + extended * 65536u - base;
            for (uint32_t i = 0; i < length; ++i) {
                const uint32_t offset = first + i;
                if (offset >= buffer.size()) continue;
                buffer[offset] = data[i];
                highest = std::max(highest, offset);
            }
        }
    }
    return 0;  // no end record
}

}  // namespace tq
