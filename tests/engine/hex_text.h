#pragma once
// Intel HEX texts for the firmware tests: data records of up to 16 bytes, an extended address
// record whenever the upper 16 address bits change, and the end record.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace tq::testing {

inline std::string HexRecord(uint8_t type, uint16_t address, std::span<const uint8_t> data) {
    std::string line = ":";
    char pair[3];
    uint8_t sum = 0;
    auto add = [&](uint8_t b) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        line += pair;
        sum = static_cast<uint8_t>(sum + b);
    };
    add(static_cast<uint8_t>(data.size()));
    add(static_cast<uint8_t>(address >> 8));
    add(static_cast<uint8_t>(address));
    add(type);
    for (uint8_t b : data) add(b);
    add(static_cast<uint8_t>(-sum));
    return line + "\r\n";
}

inline std::string HexText(uint32_t address, std::span<const uint8_t> bytes, bool endRecord = true) {
    std::string text;
    uint32_t upper = 0xFFFFFFFF;
    for (size_t at = 0; at < bytes.size(); at += 16) {
        const uint32_t a = address + static_cast<uint32_t>(at);
        if (a >> 16 != upper) {
            upper = a >> 16;
            const uint8_t ext[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
            text += HexRecord(4, 0, ext);
        }
        text += HexRecord(0, static_cast<uint16_t>(a),
                          bytes.subspan(at, std::min<size_t>(16, bytes.size() - at)));
    }
    if (endRecord) text += ":00000001FF\r\n";
    return text;
}

// A deterministic byte pattern for demonstration programs.
inline std::vector<uint8_t> PatternBytes(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 12345;
    for (auto& b : bytes) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<uint8_t>(x);
    }
    return bytes;
}

}  // namespace tq::testing
