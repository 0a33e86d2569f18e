// Arbitrary input report bodies through both reply assemblers and HandleReply (capture
// reassembly on to the stored capture), and arbitrary HID report descriptors through the
// input-report-length reader. The first byte picks the shape of the rest:
//   0: raw 64-byte report bodies;
//   1: reply blocks (kind byte, uint16 length, payload) sent with correct framing and checksum, so
//      that every kind's payload is reached; a set top bit of the kind spoils the checksum;
//   2: a report descriptor.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "capture/capture_intake.h"
#include "capture/capture_record.h"
#include "link/inbound_packets.h"
#include "link/report_descriptor.h"
#include "link/report_framing.h"

namespace {

using namespace tq;

// What the main window does with a completed capture block, minus the slots.
class CapturingEvents : public LinkEvents {
public:
    void OnCaptureBlock(std::span<const uint8_t> block, std::span<const uint8_t> lastPayload) override {
        for (bool filter : {false, true}) {
            if (auto stored =
                    ReceivedCapture(ReceivedBlock{block, lastPayload}, CaptureAcceptance{filter, false})) {
                if (stored->Header.RawLength > kMaxRawLength ||
                    stored->RawData.size() != size_t(stored->Header.RawLength))
                    __builtin_trap();
                if (stored->RawData.size() < 4096) BuildCaptureRecord(*stored);  // bounded: decoding is slow
            }
        }
    }
};

struct Link {
    CapturingEvents Events;
    ReplyHandler Handler{Events};
    ReplyAssembler Live;
    ReplyAssembler Transaction;

    void Feed(const ReportBody& body) {
        Live.FeedReport(body);
        if (Live.Complete()) {
            Live.ClearComplete();
            const std::vector<uint8_t> payload(Live.Payload().begin(), Live.Payload().end());
            Handler.HandleReply(Live.Kind(), payload);
        }
        Transaction.FeedReport(body);
        if (Transaction.Complete()) {
            std::array<uint8_t, 36> destination{};  // WaitForReply's bounded copy
            const auto payload = Transaction.Payload();
            std::copy_n(payload.begin(), std::min(payload.size(), destination.size()), destination.begin());
            Transaction.ClearComplete();
        }
    }
};

void FeedRawBodies(Link& link, std::span<const uint8_t> input) {
    for (size_t at = 0; at < input.size(); at += kReportBodySize) {
        ReportBody body{};
        const auto part = input.subspan(at, std::min(kReportBodySize, input.size() - at));
        std::copy(part.begin(), part.end(), body.begin());
        link.Feed(body);
    }
}

void FeedBlocks(Link& link, std::span<const uint8_t> input) {
    size_t at = 0;
    while (at + 3 <= input.size()) {
        const uint8_t kindByte = input[at];
        const size_t length = std::min<size_t>(input[at + 1] | input[at + 2] << 8, input.size() - at - 3);
        const std::span<const uint8_t> payload = input.subspan(at + 3, length);
        at += 3 + length;

        ReportBody header{};
        std::copy(kReplyMagic.begin(), kReplyMagic.end(), header.begin());
        const uint32_t checksum = ByteSum(payload) + (kindByte & 0x80 ? 1 : 0);
        const uint32_t fields[3] = {static_cast<uint32_t>(length), checksum, kindByte & 0x7Fu};
        for (int f = 0; f < 3; ++f)
            for (int i = 0; i < 4; ++i) header[8 + 4 * f + i] = static_cast<uint8_t>(fields[f] >> (8 * i));
        link.Feed(header);
        size_t position = 0;
        do {
            ReportBody body{};
            const size_t part = std::min(length - std::min(position, length), kReportBodySize);
            std::copy_n(payload.begin() + static_cast<std::ptrdiff_t>(std::min(position, length)), part,
                        body.begin());
            link.Feed(body);
            position += kReportBodySize;
        } while (position < length);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            Link link;
            FeedRawBodies(link, rest);
            break;
        }
        case 1: {
            Link link;
            FeedBlocks(link, rest);
            break;
        }
        default: {
            const InputReportLayout layout = ReadInputReportLayout(rest);
            if (layout.InputReportLength < 0) __builtin_trap();
            break;
        }
    }
    return 0;
}
