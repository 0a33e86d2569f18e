/*
 * Fills FirmwareTexts from store entries decoded as raw bytes.
 */
#include "maintenance/firmware_store.h"

#include "misc/appended_store.h"

namespace tq {
namespace {

std::string EntryText(int index) {
    // A missing or undecodable entry becomes an empty string.
    std::optional<std::vector<uint8_t>> decoded = DecodeStoreEntry(index);
    return decoded ? std::string(decoded->begin(), decoded->end()) : std::string();
}

}  // namespace

FirmwareTexts LoadPackedFirmware() {
    return {EntryText(kStoreMainFirmware), EntryText(kStoreMiniMcuFirmware)};
}

}  // namespace tq
