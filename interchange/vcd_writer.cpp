/*
 * Writes a capture as VCD text in one pass. It emits a fixed header, then the initial CC level and
 * the first VBUS value under $dumpvars. Next it merges the capture's edge times with the times
 * VBUS changes, writing all events of a tick under a single time stamp. A closing time stamp at
 * the recording's duration ends the output.
 */
#include "interchange/vcd_writer.h"

#include <charconv>
#include <cstdio>

#include "capture/capture_record.h"
#include "interchange/recording_export.h"

namespace tq {

namespace {

constexpr char kCcId = '!';
constexpr char kVbusId = '"';

void PutTime(std::string& out, int64_t tick) {
    char text[24];
    text[0] = '#';
    // 24 bytes hold the '#' plus the at most 20 characters of any int64_t, so to_chars does not
    // run out of room.
    auto [end, error] = std::to_chars(text + 1, text + sizeof text, tick);
    (void)error;
    out.append(text, end);
    out += '\n';
}

void PutLevel(std::string& out, int level) {
    out += level != 0 ? '1' : '0';
    out += kCcId;
    out += '\n';
}

void PutVbus(std::string& out, uint16_t millivolts) {
    char text[32];
    // Millivolts are written as volts with three decimals: 12345 gives "r12.345" and 5000 gives
    // "r5.000", each followed by the VBUS identifier.
    const int length =
        std::snprintf(text, sizeof text, "r%u.%03u %c\n", millivolts / 1000u, millivolts % 1000u, kVbusId);
    out.append(text, static_cast<size_t>(length));
}

std::string Header(const TCaptureRecord& record, bool vbus) {
    const TStoredCaptureHeader& h = record.Header;
    std::string text;
    if (h.Year > 0) {
        char date[64];
        std::snprintf(date, sizeof date, "$date %04d-%02u-%02u %02u:%02u:%02u.%02u $end\n", h.Year, h.Month,
                      h.Day, h.Hour, h.Minute, h.Second, h.Hundredths);
        text += date;
    }
    text += "$version tq740 $end\n$timescale 100ns $end\n$scope module tq740 $end\n";
    text += std::string("$var wire 1 ") + kCcId + (h.CcLine == 1 ? " CC2" : " CC1") + " $end\n";
    if (vbus) text += std::string("$var real 64 ") + kVbusId + " VBUS $end\n";
    text += "$upscope $end\n$enddefinitions $end\n";
    return text;
}

}  // namespace

std::string CaptureVcd(const TCaptureRecord& record) {
    const int64_t duration = RecordingTicks(record);
    const int32_t vbusCount = record.VbusCount();
    // VBUS is declared only when it has samples and the recording has length, since both the
    // header and $dumpvars depend on that choice.
    const bool vbus = vbusCount > 0 && duration > 0;
    std::string out = Header(record, vbus);
    out.reserve(out.size() + static_cast<size_t>(record.EdgeCount()) * 12 +
                static_cast<size_t>(vbusCount) * 24);
    out += "#0\n$dumpvars\n";
    PutLevel(out, record.LevelOfInterval(0));
    if (vbus) PutVbus(out, record.VbusSamples[0]);
    out += "$end\n";
    // The level changes at edges 1 .. n-1, then the idle tail; VBUS samples between them, written where
    // the value changes.
    const std::vector<int32_t>& edges = record.EdgeTimes;
    size_t edge = 1;
    // Sample 0 was already written in $dumpvars, so the VBUS walk starts at 1.
    int32_t sample = 1;
    uint16_t lastVbus = vbus ? record.VbusSamples[0] : 0;
    // Skips samples equal to the last value written, so VBUS appears only where it changes.
    // INT64_MAX means no further change, which lets the edges run on alone.
    auto nextVbusTick = [&] {
        while (vbus && sample < vbusCount && record.VbusSamples[static_cast<size_t>(sample)] == lastVbus)
            ++sample;
        return vbus && sample < vbusCount ? int64_t{sample} * kTicksPerVbusSample : INT64_MAX;
    };
    for (int64_t vbusTick = nextVbusTick();;) {
        const int64_t edgeTick = edge < edges.size() ? edges[edge] : INT64_MAX;
        const int64_t tick = std::min(edgeTick, vbusTick);
        // Events at or past the duration are cut off, and the closing stamp marks the end instead.
        if (tick >= duration) break;
        PutTime(out, tick);
        // Two edges at the same tick cancel; each is written, as the capture holds them.
        while (edge < edges.size() && edges[edge] == tick) {
            PutLevel(out, record.LevelOfInterval(static_cast<int>(edge)));
            ++edge;
        }
        if (vbusTick == tick) {
            lastVbus = record.VbusSamples[static_cast<size_t>(sample)];
            PutVbus(out, lastVbus);
            vbusTick = nextVbusTick();
        }
    }
    // The closing time stamp gives the final level and VBUS value their length up to the
    // recording's end.
    if (duration > 0) PutTime(out, duration);
    return out;
}

}  // namespace tq
