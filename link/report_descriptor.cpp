/*
 * Walks a HID report descriptor item by item, keeping the global Report Size, Report Count and
 * Report ID (saved and restored by Push and Pop), and sums for each report id the bits that its
 * Input items add. The longest sum, rounded up to bytes plus one id byte, becomes the input report
 * length. Any Report ID item marks the reports as numbered.
 */
#include "link/report_descriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace tq {
namespace {

// Item types and tags of the short items that matter here.
constexpr int kTypeMain = 0;
constexpr int kTypeGlobal = 1;
constexpr int kTagInput = 0x8;
constexpr int kTagReportSize = 0x7;
constexpr int kTagReportId = 0x8;
constexpr int kTagReportCount = 0x9;
constexpr int kTagPush = 0xA;
constexpr int kTagPop = 0xB;
constexpr uint8_t kLongItemPrefix = 0xFE;
// Caps the Push stack, so a descriptor of endless Push items cannot grow it without limit; Push
// items past 64 are ignored.
constexpr size_t kMaxPushDepth = 64;

struct GlobalState {
    uint32_t ReportSize = 0;
    uint32_t ReportCount = 0;
    uint32_t ReportId = 0;
};

}  // namespace

InputReportLayout ReadInputReportLayout(std::span<const uint8_t> descriptor) {
    InputReportLayout layout;
    std::map<uint32_t, uint64_t> inputBits;  // per report id
    GlobalState global;
    std::vector<GlobalState> stack;
    size_t pos = 0;
    while (pos < descriptor.size()) {
        const uint8_t prefix = descriptor[pos];
        if (prefix == kLongItemPrefix) {
            // A long item's byte 1 holds its data size, and the prefix, size and tag bytes add 3
            // more; without the size byte the walk stops.
            if (pos + 1 >= descriptor.size()) break;
            pos += 3 + descriptor[pos + 1];
            continue;
        }
        // The low two bits give 0, 1 or 2 data bytes, and the value 3 means 4.
        const size_t dataSize = (prefix & 3) == 3 ? 4 : (prefix & 3);
        // A short item whose data runs past the end stops the walk, keeping what was already
        // summed.
        if (pos + 1 + dataSize > descriptor.size()) break;
        uint32_t data = 0;
        for (size_t i = 0; i < dataSize; ++i)
            data |= static_cast<uint32_t>(descriptor[pos + 1 + i]) << (8 * i);
        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        if (type == kTypeMain && tag == kTagInput) {
            // Input items before any Report ID count under id 0; for example, Report Size 8 and
            // Count 64 add 512 bits.
            inputBits[global.ReportId] += static_cast<uint64_t>(global.ReportSize) * global.ReportCount;
        } else if (type == kTypeGlobal) {
            switch (tag) {
                case kTagReportSize:
                    global.ReportSize = data;
                    break;
                case kTagReportCount:
                    global.ReportCount = data;
                    break;
                case kTagReportId:
                    global.ReportId = data;
                    layout.NumberedReports = true;
                    break;
                case kTagPush:
                    if (stack.size() < kMaxPushDepth) stack.push_back(global);
                    break;
                case kTagPop:
                    if (!stack.empty()) {
                        global = stack.back();
                        stack.pop_back();
                    }
                    break;
                default:
                    break;
            }
        }
        pos += 1 + dataSize;
    }
    uint64_t longest = 0;
    for (const auto& [id, bits] : inputBits) longest = std::max(longest, bits);
    if (!inputBits.empty()) {
        // For example, 512 bits gives 64 bytes plus the id byte, which is 65; the min keeps a huge
        // sum within int.
        const uint64_t bytes = (longest + 7) / 8 + 1;
        layout.InputReportLength = static_cast<int>(std::min<uint64_t>(bytes, INT32_MAX));
    }
    return layout;
}

}  // namespace tq
