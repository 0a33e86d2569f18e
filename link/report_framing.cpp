/*
 * Cuts commands into output reports and rebuilds replies from report bodies. ReplyFraming tracks
 * only where a block begins and ends: the header's length, and the received count against that
 * length and the buffer cap. ReplyAssembler feeds each body to it, copies payload bodies into a 64
 * KiB heap buffer at the count read before the step, and sets its completion flag when the block
 * reaches its length with a matching byte sum.
 */
#include "link/report_framing.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace tq {

size_t CommandReportCount(size_t length) {
    if (length <= kFirstReportPayload) return 1;
    // Ceiling division over the continuations: 200 bytes puts 55 in the first report, leaving 145,
    // and (145 + 63) / 64 = 3 continuations, so 4 reports.
    return 1 + (length - kFirstReportPayload + kContinuationPayload - 1) / kContinuationPayload;
}

OutputReport CommandReport(uint8_t code, std::span<const uint8_t> payload, size_t index) {
    OutputReport report{};  // report id 0; bytes past the payload stay zero
    if (index == 0) {
        const uint32_t length = static_cast<uint32_t>(payload.size());
        std::copy(kCommandMagic.begin(), kCommandMagic.end(), report.begin() + 1);
        // The length is little-endian in bytes 5 to 8 and the code is in byte 9, so the payload
        // starts at byte 10, and 10 + 55 fills the 65 bytes.
        for (int i = 0; i < 4; ++i) report[5 + i] = static_cast<uint8_t>(length >> (8 * i));
        report[9] = code;
        const size_t part = std::min(payload.size(), kFirstReportPayload);
        std::copy_n(payload.begin(), part, report.begin() + 10);
        return report;
    }
    // Continuation n starts at payload byte 55 + (n − 1) × 64; an index past the payload yields a
    // report of zeros.
    const size_t position = kFirstReportPayload + (index - 1) * kContinuationPayload;
    if (position >= payload.size()) return report;
    const size_t part = std::min(payload.size() - position, kContinuationPayload);
    std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(position), part, report.begin() + 1);
    return report;
}

uint32_t ByteSum(std::span<const uint8_t> bytes) {
    return std::accumulate(bytes.begin(), bytes.end(), uint32_t{0});
}

bool IsReplyHeader(std::span<const uint8_t, kReportBodySize> body) {
    return std::equal(kReplyMagic.begin(), kReplyMagic.end(), body.begin());
}

ReplyFraming::Step ReplyFraming::Feed(std::span<const uint8_t, kReportBodySize> body) {
    if (state_ == State::Idle) {
        if (!IsReplyHeader(body)) return Step::Ignored;
        // A header with length 0 still enters Receiving, so the next body of any kind ends that
        // block as Reached.
        length_ = LoadU32(body, 8);
        received_ = 0;
        state_ = State::Receiving;
        return Step::Header;
    }
    // Each body counts as a full 64 bytes, so a 100-byte block takes two bodies and Received ends
    // at 128.
    received_ += kReportBodySize;
    if (received_ >= length_) {
        state_ = State::Idle;
        return Step::Reached;
    }
    // A block longer than the buffer is abandoned once the buffer is full.
    if (received_ >= kReplyBufferSize) {
        state_ = State::Idle;
        return Step::Abandoned;
    }
    return Step::Payload;
}

ReplyAssembler::ReplyAssembler() : payload_(std::make_unique<std::array<uint8_t, kReplyBufferSize>>()) {}

void ReplyAssembler::FeedReport(std::span<const uint8_t, kReportBodySize> body) {
    // Feed abandons the block once the count reaches 65536, so the count before a stored body is
    // at most 65472, and the 64-byte copy stays inside the buffer.
    const uint32_t at = framing_.Received();  // where a payload body goes (below the buffer size)
    const ReplyFraming::Step step = framing_.Feed(body);
    switch (step) {
        case ReplyFraming::Step::Ignored:
            return;
        case ReplyFraming::Step::Header:
            checksum_ = LoadU32(body, 12);
            kind_ = LoadU32(body, 16);
            return;
        case ReplyFraming::Step::Payload:
        case ReplyFraming::Step::Reached:
        case ReplyFraming::Step::Abandoned:
            std::memcpy(payload_->data() + at, body.data(), kReportBodySize);
            // The sum covers only Length() bytes, not the zero tail of the last body; an abandoned
            // block never sets the flag.
            if (step == ReplyFraming::Step::Reached && ByteSum(Payload()) == checksum_) complete_ = true;
            return;
    }
}

void ReplyAssembler::Reset() {
    framing_.Reset();
    complete_ = false;
}

std::span<const uint8_t> ReplyAssembler::Payload() const {
    return std::span(payload_->data(), std::min(framing_.Length(), kReplyBufferSize));
}

}  // namespace tq
