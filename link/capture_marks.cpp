/*
 * Fingerprints a capture record with 64-bit FNV-1a over its CC line and coded bytes. A slot lookup
 * scans the slots in order for a record with that fingerprint.
 */
#include "link/capture_marks.h"

namespace tq {

uint64_t CaptureFingerprint(const TCaptureRecord& record) {
    uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](uint8_t byte) {
        hash ^= byte;
        hash *= 1099511628211ull;
    };
    // The CC line is mixed in first, so equal bytes on the two lines give different fingerprints.
    mix(static_cast<uint8_t>(record.Header.CcLine));
    for (uint8_t byte : record.RawData) mix(byte);
    return hash;
}

int SlotOfCapture(const CaptureSlots& captureSlots, uint64_t fingerprint) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Empty slots are skipped, and the first matching slot wins.
        if (!captureSlots[slot].IsEmpty() && CaptureFingerprint(captureSlots[slot]) == fingerprint)
            return slot;
    }
    return -1;
}

}  // namespace tq
