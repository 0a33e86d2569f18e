// Arbitrary host reports into the virtual instrument: its command parser and every command's
// handling must take any bytes without crashing, hanging or growing without bound.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "sim/device_framing.h"
#include "sim/instrument_core.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tq;
    using namespace tq::sim;
    InstrumentConfig config;
    config.StartAttached = size > 0 && (data[0] & 1);
    InstrumentCore core(config);
    core.PowerUp(0);
    CommandParser parser;
    std::vector<TimedBlock> out;
    SimMicros now = 0;
    const std::span<const uint8_t> input(data, size);
    for (size_t at = 0; at < input.size(); at += kReportSize) {
        InputReport report{};
        const auto part = input.subspan(at, std::min(kReportSize, input.size() - at));
        std::copy(part.begin(), part.end(), report.begin());
        if (auto command = parser.Feed(report)) core.HandleCommand(command->Code, command->Payload, now);
        now += 50000;
        core.TakeDue(now, out);
        for (const TimedBlock& block : out) EncodeReplyBlock(block.Kind, block.Payload);
        out.clear();
    }
    // A report of magic and code taken straight from the input exercises each command's payload.
    if (size >= 1) core.HandleCommand(data[0], input.subspan(1), now);
    core.TakeDue(now + 10'000'000, out);
    return 0;
}
