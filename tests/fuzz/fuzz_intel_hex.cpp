// The Intel HEX loader on arbitrary text: a length it returns never exceeds the buffer, and the
// firmware image built from the same text stays within its bounds.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "maintenance/firmware_image.h"
#include "maintenance/intel_hex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<uint8_t> small(tq::kMiniMcuSize);
    const uint32_t length = tq::ParseIntelHex(text, small, 0);
    if (length > small.size()) std::abort();
    tq::MiniMcuImage mini = tq::MiniMcuFill();
    if (std::optional<tq::FirmwareImage> image = tq::BuildFirmwareImage(text, mini)) {
        if (image->ImageLength > tq::kFirmwareImageSize || image->Bytes.size() != tq::kFirmwareImageSize)
            std::abort();
        for (uint32_t offset : tq::FirmwareBlockOffsets(*image)) {
            if (tq::FirmwareBlockPacket(*image, offset, 0x1234, 0x5678).size() !=
                tq::kFirmwareBlockPacketSize)
                std::abort();
        }
    }
    return 0;
}
