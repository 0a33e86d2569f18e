/*
 * Builds stored captures of the virtual bench: a BenchPort powered up at time 0 attaches at 1 ms,
 * BenchSessionCapture may add one further request, and Recorded codes the planned exchange into a
 * capture. The same seed drives both the port and the recording.
 */
#include "sim/bench_session.h"

#include <string>
#include <utility>

#include "sim/bench_port.h"
#include "sim/capture_recorder.h"

namespace tq::sim {
namespace {

constexpr SimMicros kAttachAt = 1000;
constexpr SimMicros kRequestPause = 50000;  // from the attach's last message to the second request
constexpr SimMicros kTail = 1000000;        // recorded after the last message: VBUS settles

// The end is fixed one second after the last message before keep-alives are added, so the
// keep-alives fill that tail.
TStoredCapture Recorded(BenchPort& port, PlannedExchange session, uint32_t seed) {
    const SimMicros end = session.LastMessageEnd + kTail;
    port.AddKeepAlives(session, end);
    TStoredCapture capture;
    capture.RawData = RecordExchange(session, end, port.Vbus(), seed);
    capture.Header.RawLength = static_cast<int32_t>(capture.RawData.size());
    capture.Header.FormatByte = 10;
    SetNameBytes(capture.Header, "No name");
    return capture;
}

}  // namespace

TStoredCapture BenchSessionCapture(const SourceFaults& faults, uint32_t rdo, uint32_t seed,
                                   SourceProfile profile) {
    BenchPort port(seed, faults, profile);
    port.PowerUp(0);
    std::string note;
    PlannedExchange session = *port.Attach(kAttachAt, note);
    // The request goes out 50 ms after the attach's last message; when Request gives nothing, the
    // capture holds the attach alone.
    if (auto request = port.Request(session.LastMessageEnd + kRequestPause, rdo, note)) {
        session = JoinExchanges(session, *request);
    }
    return Recorded(port, std::move(session), seed);
}

TStoredCapture BenchAttachCapture(const SourceFaults& faults, uint32_t seed, SourceProfile profile) {
    BenchPort port(seed, faults, profile);
    port.PowerUp(0);
    std::string note;
    return Recorded(port, *port.Attach(kAttachAt, note), seed);
}

}  // namespace tq::sim
