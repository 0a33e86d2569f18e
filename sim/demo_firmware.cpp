/*
 * Makes the demonstration images and their store. DemoBytes fills a zeroed buffer with a marker
 * and a pseudo-random pattern. IntelHexText renders bytes as Intel HEX records through
 * AppendRecord. DemonstrationStore packs both hex texts with LzhufPack into the entries after
 * three empty ones.
 */
#include "sim/demo_firmware.h"

#include <cstdio>
#include <string_view>

#include "misc/appended_store.h"
#include "misc/lzhuf_pack.h"

namespace tq::sim {

namespace {

void AppendRecord(std::string& out, uint8_t type, uint16_t address, const uint8_t* data, size_t n) {
    // The checksum makes every byte of the record (count, address, type and data) sum to zero
    // modulo 256; for the end record, 0+0+0+1 gives 0xFF.
    uint8_t sum = static_cast<uint8_t>(n + (address >> 8) + (address & 0xFF) + type);
    char text[16];
    std::snprintf(text, sizeof text, ":%02X%04X%02X", static_cast<unsigned>(n), address, type);
    out += text;
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(text, sizeof text, "%02X", data[i]);
        out += text;
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    std::snprintf(text, sizeof text, "%02X\n", static_cast<uint8_t>(-sum) & 0xFF);
    out += text;
}

// The marker at the start (after an empty vector table) and a recognisable pattern after it.
std::vector<uint8_t> DemoBytes(size_t size, std::string_view marker, uint32_t seed) {
    std::vector<uint8_t> bytes(size, 0);
    // The size must exceed 16 plus the marker's length; one zero byte is left after the marker
    // before the pattern starts.
    std::copy(marker.begin(), marker.end(), bytes.begin() + 16);
    uint32_t x = seed;
    for (size_t i = 16 + marker.size() + 1; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

}  // namespace

std::string IntelHexText(const std::vector<uint8_t>& bytes, uint32_t address) {
    std::string out;
    uint32_t upper = 0;
    for (size_t at = 0; at < bytes.size(); at += 16) {
        const uint32_t a = address + static_cast<uint32_t>(at);
        // An extended linear address record (type 4) comes first when the address has upper bits,
        // and again whenever those bits change. For the main image at 0x0800C000 this gives 0x0800
        // at the start and 0x0801 at offset 0x4000.
        if (at == 0 ? (a >> 16) != 0 : (a >> 16) != upper) {
            upper = a >> 16;
            const uint8_t ext[2] = {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)};
            AppendRecord(out, 4, 0, ext, 2);
        }
        AppendRecord(out, 0, static_cast<uint16_t>(a & 0xFFFF), bytes.data() + at,
                     std::min<size_t>(16, bytes.size() - at));
    }
    out += ":00000001FF\n";
    return out;
}

std::string DemoMainFirmwareHex() {
    return IntelHexText(DemoBytes(0x5000, kDemoFirmwareMarker, 740), 0x0800C000);
}

std::string DemoMiniMcuHex() {
    return IntelHexText(DemoBytes(0x800, "TQ-740 DEMONSTRATION MINIMCU PROGRAM", 302), 0);
}

std::vector<uint8_t> DemonstrationStore() {
    auto pack = [](const std::string& text) {
        return LzhufPack(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    };
    return BuildStore({{}, {}, {}, pack(DemoMainFirmwareHex()), pack(DemoMiniMcuHex())}, 0);
}

}  // namespace tq::sim
