/*
 * Keeps the ten capture records and their modes, and builds stored captures from received blocks.
 * StoreCapture decodes a capture once, shifts every roll-mode slot's content up into the next
 * roll-mode slot above it, and puts the new record in the lowest roll-mode slot. Inactive slots
 * keep their content throughout. CaptureFromBlock strips an optional idle head and stamps the
 * header with the caller's time.
 */
#include "capture/capture_slots.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tq {

CaptureSlots::CaptureSlots() {
    for (auto& slot : slots_) slot.Mode = 1;
}

void CaptureSlots::MoveCapture(int destination, int source) {
    if (destination == source) return;
    int mode = slots_[destination].Mode;  // moving content never changes a slot's mode
    slots_[destination] = std::move(slots_[source]);
    slots_[destination].Mode = mode;
    int sourceMode = slots_[source].Mode;
    // The emptied source keeps its own mode, like the destination.
    slots_[source] = TCaptureRecord{};
    slots_[source].Mode = sourceMode;
}

void CaptureSlots::ClearCapture(int slot) {
    TCaptureRecord& r = slots_[slot];
    r.RawData.clear();
    r.Header.RawLength = 0;
    r.EdgeTimes.clear();
    r.VbusSamples.clear();
    r.DecodeLists.Clear();
    r.Analysis = {};
    r.FromInstrument = false;
}

void CaptureSlots::ClearAllCaptures() {
    for (int i = 0; i < kSlotCount; ++i) ClearCapture(i);
}

StoreResult CaptureSlots::StoreCapture(const TStoredCapture& capture, bool validWaveOnly) {
    TCaptureRecord record = BuildCaptureRecord(capture);
    // A rejected capture is refused before any slot is touched.
    if (validWaveOnly && record.DecodeLists.Packets.empty()) return {false, -1};

    // Working from the top down, each roll slot takes the content of the nearest roll slot below
    // it, so nothing is overwritten before it has moved. For example, with roll slots 0, 1 and 3,
    // slot 3 takes slot 1 and slot 1 takes slot 0. Inactive slot 2 is skipped, and the old content
    // of slot 3 is lost.
    for (int d = kSlotCount - 1; d >= 1; --d) {
        if (slots_[d].Mode == 0) continue;
        for (int s = d - 1; s >= 0; --s) {
            if (slots_[s].Mode != 0) {
                MoveCapture(d, s);
                break;
            }
        }
    }
    for (int i = 0; i < kSlotCount; ++i) {
        if (slots_[i].Mode != 0) {
            int mode = slots_[i].Mode;
            slots_[i] = std::move(record);
            slots_[i].Mode = mode;
            return {true, i};
        }
    }
    // With no roll slot the decoded record is discarded, yet the store counts as accepted.
    return {true, -1};
}

std::optional<TStoredCapture> CaptureFromBlock(std::span<const uint8_t> block,
                                               std::span<const uint8_t> lastPayload, bool filterHead,
                                               const std::tm& localTime, int milliseconds) {
    if (block.size() < 4 || lastPayload.size() < 4) return std::nullopt;
    std::span<const uint8_t> coded = block.subspan(4);
    // A nonzero byte 3 gives StartLevel 0; zero gives 1.
    int startLevel = lastPayload[3] ? 0 : 1;
    size_t stripped = 0;
    // filterHead strips the idle head: intervals of 50 ticks or more and VBUS records.
    if (filterHead) {
        while (stripped < coded.size()) {
            RawRecord r = ReadRawRecord(coded, stripped);
            if (r.Kind == RawRecordKind::Truncated) {
                // A truncated record counts as head, so nothing remains and the block yields
                // nothing.
                stripped = coded.size();
                break;
            }
            if (r.Kind == RawRecordKind::Interval) {
                if (r.Value < 50) break;
                // Each stripped interval's edge toggles the line, e.g. stripping intervals of 80
                // and 60 ticks leaves the start level as it was. Stripped VBUS records do not
                // toggle it.
                startLevel ^= 1;
            }
            stripped += r.Length;
        }
    }
    size_t remaining = coded.size() - stripped;
    if (remaining < 10) return std::nullopt;

    TStoredCapture capture;
    TStoredCaptureHeader& h = capture.Header;
    h.CcLine = lastPayload[0];
    h.StartLevel = static_cast<uint8_t>(startLevel);
    std::strcpy(h.Name, "No name");
    h.FormatByte = 10;
    h.Year = localTime.tm_year + 1900;
    h.Day = static_cast<uint8_t>(localTime.tm_mday);
    h.Month = static_cast<uint8_t>(localTime.tm_mon + 1);
    h.Minute = static_cast<uint8_t>(localTime.tm_min);
    h.Hour = static_cast<uint8_t>(localTime.tm_hour);
    h.Second = static_cast<uint8_t>(localTime.tm_sec);
    // Hundredths truncate, so 987 ms gives 98.
    h.Hundredths = static_cast<uint8_t>(milliseconds / 10);
    size_t length = std::min<size_t>(remaining, kMaxRawLength);
    h.RawLength = static_cast<int32_t>(length);
    capture.RawData.assign(coded.begin() + stripped, coded.begin() + stripped + length);
    return capture;
}

}  // namespace tq
