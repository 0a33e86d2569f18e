#include "link/capture_reassembly.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "link/report_framing.h"

namespace tq {

std::optional<CaptureFragment> ParseCaptureFragment(std::span<const uint8_t> payload) {
    if (payload.size() < kFragmentHeaderSize) return std::nullopt;
    CaptureFragment fragment;
    fragment.CcLine = payload[0];
    fragment.Tag = payload[1];
    fragment.End = payload[2];
    fragment.LineLevel = payload[3];
    fragment.Size = LoadU16(payload, 4);
    // The size check above makes this subtraction non-negative. Size 52 with only 40 bytes after
    // the header gives 40 data bytes, while Size keeps 52.
    const size_t present = std::min<size_t>(fragment.Size, payload.size() - kFragmentHeaderSize);
    fragment.Data = payload.subspan(kFragmentHeaderSize, present);
    return fragment;
}

std::string FragmentDebugLine(const CaptureFragment& f) {
    return "Tag = " + std::to_string(f.Tag) + "  CC = " + std::to_string(f.CcLine) +
           "   End = " + std::to_string(f.End) + " Size = " + std::to_string(f.Size);
}

void CaptureStream::Write(std::span<const uint8_t> data) {
    const size_t end = static_cast<size_t>(position_) + data.size();
    // bytes_ only grows, so a rewound stream reuses its memory for the next capture.
    if (bytes_.size() < end) bytes_.resize(end);
    std::copy(data.begin(), data.end(), bytes_.begin() + position_);
    position_ = static_cast<uint32_t>(end);
}

bool CaptureStream::Take(const CaptureFragment& fragment) {
    // Tag 0 always restarts the capture at position 0, even after an out-of-sequence drop.
    if (fragment.Tag == 0) {
        position_ = 0;
        counter_ = 1;
    } else if (fragment.Tag == counter_) {
        ++counter_;  // after tag 255 it is 256, which no tag equals
    } else {
        counter_ = 0;  // out of sequence: the rest of this capture is dropped too
        return false;
    }
    Write(fragment.Data);
    // Only an accepted fragment can complete a capture. After a drop, every tag but 0 fails until
    // a new capture starts.
    return fragment.End != 0;
}

void CaptureReassembly::HandleFragment(std::span<const uint8_t> payload, LinkEvents& events) {
    std::optional<CaptureFragment> fragment = ParseCaptureFragment(payload);
    if (!fragment) return;
    events.OnDebugLine(FragmentDebugLine(*fragment));
    // Lines above 1 get only the debug line: no stream and no gauge.
    if (fragment->CcLine > 1) return;
    CaptureStream& stream = streams_[fragment->CcLine];
    if (stream.Take(*fragment)) {
        // A copy: a receiver that runs a nested event loop may let the next capture into the stream.
        const std::vector<uint8_t> block(stream.Block().begin(), stream.Block().end());
        // Rewound before the event, so the gauge set below shows 0 after a completed block.
        stream.Rewind();
        events.OnCaptureBlock(block, payload);
    }
    events.OnCaptureGauge(fragment->CcLine, stream.Position());
}

}  // namespace tq
