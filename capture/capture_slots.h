#pragma once
// The ten capture slots shown as the ten waveform bands (slot 0 = band 0, at the bottom), and the
// rules by which a capture enters them.
#include <array>
#include <ctime>
#include <optional>
#include <span>

#include "capture/capture_record.h"

namespace tq {

inline constexpr int kSlotCount = 10;

struct StoreResult {
    bool Accepted = false;  // false: rejected because only captures with packets are accepted
    int Slot = -1;          // slot that received the capture; -1 when no slot is in roll mode
};

class CaptureSlots {
public:
    CaptureSlots();

    TCaptureRecord& operator[](int slot) { return slots_[slot]; }
    const TCaptureRecord& operator[](int slot) const { return slots_[slot]; }

    // Decodes the capture, rolls the roll-mode slots up by one and places it in the lowest roll
    // slot. With validWaveOnly, a capture without packets changes nothing and is not accepted.
    StoreResult StoreCapture(const TStoredCapture& capture, bool validWaveOnly);

    // Moves the whole record of source over destination and leaves source empty.
    void MoveCapture(int destination, int source);
    void ClearCapture(int slot);  // keeps the slot's Mode
    void ClearAllCaptures();

    int SelectedBand = 0;

private:
    std::array<TCaptureRecord, kSlotCount> slots_;
};

// Builds the stored capture from one CC line's reassembled block (4 leading bytes, then coded
// records; only the bytes up to the stream's position, never stale bytes of an earlier capture) and the
// payload of the fragment that completed it (byte 0 CC line, byte 3 line level before the first transition).
// Returns nothing when fewer than 10 coded bytes remain.
std::optional<TStoredCapture> CaptureFromBlock(std::span<const uint8_t> block,
                                               std::span<const uint8_t> lastPayload, bool filterHead,
                                               const std::tm& localTime, int milliseconds);

}  // namespace tq
