#pragma once
// The one way a capture enters the program: a block received from the instrument, or a stored
// capture (an opened file, a history or favourites entry, a cut). The caller shows the result and
// appends the history entry, if there is one, to its history.
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>

#include "capture/capture_slots.h"

namespace tq {

// The settings page's two switches about captures, with their defaults.
struct CaptureAcceptance {
    bool FilterHead = true;     // "过滤波形头部无用信号": strip the idle head of a received block
    bool ValidWaveOnly = true;  // "只接收有效的波形": a capture without packets changes nothing
};

// The local time a received capture is stamped with.
struct CaptureTime {
    std::tm Local{};
    int Milliseconds = 0;
};
using CaptureClock = std::function<CaptureTime()>;
// The system clock in the local time zone.
CaptureTime LocalTimeNow();

// One CC line's reassembled block and the payload of the fragment that completed it.
struct ReceivedBlock {
    std::span<const uint8_t> Block;
    std::span<const uint8_t> LastPayload;
};

struct IntakeResult {
    StoreResult Store;  // Accepted false: dropped (too short) or refused (no packets); nothing changed
    // A received capture that was accepted: the caller appends it to its history.
    std::optional<TStoredCapture> HistoryEntry;
};

// A received block: the stored capture built from it (CaptureFromBlock), stamped by the clock, is
// stored in the slots; when accepted it is also the history entry.
IntakeResult TakeCapture(CaptureSlots& slots, const ReceivedBlock& received,
                         const CaptureAcceptance& acceptance, const CaptureClock& clock = LocalTimeNow);
// A stored capture: stored in the slots as it is; it never goes into the history.
IntakeResult TakeCapture(CaptureSlots& slots, const TStoredCapture& capture,
                         const CaptureAcceptance& acceptance);

// Whether the PD controller's request list takes the offer of the capture in this record. A request
// goes to the source on the instrument's port: while an instrument is connected only the offers it
// captured may fill the list; without one, every capture's offer does.
bool OfferFillsRequestList(const TCaptureRecord& record, bool instrumentConnected);

// The stored capture a received block becomes, stamped by the clock, without storing it anywhere;
// nothing for a block too short. For the readers that only look at what arrives.
std::optional<TStoredCapture> ReceivedCapture(const ReceivedBlock& received,
                                              const CaptureAcceptance& acceptance,
                                              const CaptureClock& clock = LocalTimeNow);

}  // namespace tq
