#pragma once
// Finding a capture again after it arrived: the slots roll as captures come and the user moves
// and clears bands, so a mark on the power chart remembers the capture's coded bytes by a
// fingerprint and looks for the slot that holds them when clicked.
#include <cstdint>
#include <span>

#include "capture/capture_slots.h"

namespace tq {

// FNV-1a (64 bits) of the capture's coded bytes and its CC line.
uint64_t CaptureFingerprint(const TCaptureRecord& record);

// The slot that holds the capture with this fingerprint, or -1 when it has left the slots.
int SlotOfCapture(const CaptureSlots& captureSlots, uint64_t fingerprint);

}  // namespace tq
