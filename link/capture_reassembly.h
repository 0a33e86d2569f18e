#pragma once
// Reassembly of CC-line captures from the instrument's capture fragments (reply kind 10). Each CC
// line has its own stream and fragment counter, so the fragments of both lines may interleave.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "capture/capture_slots.h"
#include "link/link_events.h"

namespace tq {

// Payload of a capture fragment: CC line, tag (sequence number, 0 first), end flag, line level,
// uint16 size, then size bytes of the capture stream.
inline constexpr size_t kFragmentHeaderSize = 6;

struct CaptureFragment {
    uint8_t CcLine = 0;
    uint8_t Tag = 0;
    uint8_t End = 0;
    uint8_t LineLevel = 0;
    uint16_t Size = 0;              // as announced
    std::span<const uint8_t> Data;  // the bytes present: at most Size
};

// Nothing when the payload is shorter than its fixed fields. A size beyond the payload is cut to
// the bytes the payload holds.
std::optional<CaptureFragment> ParseCaptureFragment(std::span<const uint8_t> payload);

// The debug memo's line for a fragment: "Tag = 0  CC = 1   End = 1 Size = 52".
std::string FragmentDebugLine(const CaptureFragment& fragment);

// One CC line's capture stream: written from the start by a tag-0 fragment, appended to by the
// fragments in sequence. Never truncated: only the bytes up to the position belong to the capture.
class CaptureStream {
public:
    uint32_t FragmentCounter() const { return counter_; }  // the tag expected next; 0: idle
    uint32_t Position() const { return position_; }
    std::span<const uint8_t> Block() const { return std::span(bytes_.data(), position_); }

    // Takes one fragment of this line; true when it completed a capture (Block() then holds it).
    bool Take(const CaptureFragment& fragment);
    // The completed block was handed over: the next one starts from the beginning.
    void Rewind() { position_ = 0; }

private:
    void Write(std::span<const uint8_t> data);

    std::vector<uint8_t> bytes_;
    uint32_t position_ = 0;
    uint32_t counter_ = 0;
};

class CaptureReassembly {
public:
    // One fragment payload: its debug line, then (for CC line 0 or 1) the stream; a completed
    // block goes to OnCaptureBlock and the stream rewinds; finally the line's gauge is set.
    void HandleFragment(std::span<const uint8_t> payload, LinkEvents& events);

    const CaptureStream& Stream(int ccLine) const { return streams_[static_cast<size_t>(ccLine)]; }

private:
    std::array<CaptureStream, 2> streams_;
};

}  // namespace tq
