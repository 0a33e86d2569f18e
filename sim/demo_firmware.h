#pragma once
// Two demonstration firmware images as Intel HEX texts, for the virtual instrument: the main
// processor's and the auxiliary processor's ("MiniMCU", 2048 bytes). They carry no program (the
// vector table is zero, so no instrument could start them), only a marker text and a pattern; the
// virtual instrument takes them like any image whose length and checksum are right. They are
// what the program offers to write when it runs against the virtual instrument.
#include <cstdint>
#include <string>
#include <vector>

namespace tq::sim {

inline constexpr const char* kDemoFirmwareMarker = "TQ-740 DEMONSTRATION FIRMWARE - VIRTUAL INSTRUMENT ONLY";

// Flash 0x0800C000..0x08010FFF (the MiniMCU region 0x08010000.. included).
std::string DemoMainFirmwareHex();
// Addresses 0..0x7FF.
std::string DemoMiniMcuHex();
// Intel HEX text of the bytes at the address (an extended-address record first when the address
// has upper bits), 16 bytes a record, upper-case digits, ending with the end record.
std::string IntelHexText(const std::vector<uint8_t>& bytes, uint32_t address);
// The demonstration store: entries 0..2 empty, 3 and 4 the two images, packed.
std::vector<uint8_t> DemonstrationStore();

}  // namespace tq::sim
