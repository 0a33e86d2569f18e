/*
 * Turns what arrives from the instrument into a stored capture stamped with the clock's local time
 * and hands it, like any stored capture, to CaptureSlots::StoreCapture. Only an accepted received
 * capture also becomes the history entry the caller appends.
 */
#include "capture/capture_intake.h"

#include <chrono>

namespace tq {

CaptureTime LocalTimeNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    CaptureTime time;
    localtime_r(&seconds, &time.Local);
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    // Milliseconds are the epoch count modulo 1000, e.g. 1,700,000,000,987 ms gives 987.
    time.Milliseconds = static_cast<int>(sinceEpoch.count() % 1000);
    return time;
}

std::optional<TStoredCapture> ReceivedCapture(const ReceivedBlock& received,
                                              const CaptureAcceptance& acceptance,
                                              const CaptureClock& clock) {
    // The clock is read before the block is checked, so it runs even for a block that yields
    // nothing.
    const CaptureTime time = clock();
    return CaptureFromBlock(received.Block, received.LastPayload, acceptance.FilterHead, time.Local,
                            time.Milliseconds);
}

IntakeResult TakeCapture(CaptureSlots& slots, const ReceivedBlock& received,
                         const CaptureAcceptance& acceptance, const CaptureClock& clock) {
    std::optional<TStoredCapture> capture = ReceivedCapture(received, acceptance, clock);
    if (!capture) return {};
    IntakeResult result = TakeCapture(slots, *capture, acceptance);
    if (result.Store.Accepted) {
        // An accepted capture may land in no slot (Slot -1) when no slot is in roll mode; it still
        // becomes the history entry.
        if (result.Store.Slot >= 0) slots[result.Store.Slot].FromInstrument = true;
        result.HistoryEntry = std::move(capture);
    }
    return result;
}

IntakeResult TakeCapture(CaptureSlots& slots, const TStoredCapture& capture,
                         const CaptureAcceptance& acceptance) {
    return {slots.StoreCapture(capture, acceptance.ValidWaveOnly), std::nullopt};
}

bool OfferFillsRequestList(const TCaptureRecord& record, bool instrumentConnected) {
    return !instrumentConnected || record.FromInstrument;
}

}  // namespace tq
