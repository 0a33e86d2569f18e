/*
 * Builds, once, the table that maps each named limit mark used in checker texts to its figure
 * taken from pd_limits. QuoteLimits then replaces those marks in a text. Times are given in ticks
 * of 0.1 µs and are written in µs, ms or s depending on their size.
 */
#include "checker/limit_quotes.h"

#include <vector>

#include "checker/pd_limits.h"
#include "misc/number_text.h"

namespace tq {
namespace {

// value / 10^decimals with the trailing zeros of its fraction dropped: (1100, 3) -> "1.1".
std::string Trimmed(int64_t value, int decimals) {
    // FormatScaled divides by 10^decimals and keeps as many decimals, then the zeros of the
    // fraction and a bare point are dropped.
    std::string text = FormatScaled(value, decimals, decimals);
    if (text.find('.') == std::string::npos) return text;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

// A time limit in the unit it is usually quoted in: "195 µs", "1.1 ms", "10 s".
std::string Duration(int64_t ticks) {
    // Below one millisecond the value is written in microseconds, one tick being 0.1 µs: 1950
    // ticks gives "195 µs". Whole seconds are written in s, and everything else in ms: 11000 ticks
    // gives "1.1 ms".
    if (ticks < limits::kTicksPerMilli) return Trimmed(ticks, 1) + " µs";
    if (ticks % (1000LL * limits::kTicksPerMilli) == 0) return Trimmed(ticks, 7) + " s";
    return Trimmed(ticks, 4) + " ms";
}

std::vector<TLimitQuote> MakeQuotes() {
    using namespace limits;
    return {
        {"{tTransmit}", Duration(kTransmitMax)},
        {"{tReceive}", Duration(kReceiveMax)},
        {"{tReceiverResponse}", Duration(kReceiverResponseMax)},
        {"{tSenderResponse}", Duration(kSenderResponseMax)},
        {"{tPSTransition}", Duration(kPsTransitionMax)},
        {"{tSrcTransition}", Duration(kSrcTransitionMin)},
        {"{tPPSRequest}", Duration(kPpsRequestMax)},
        {"{tSinkEPRKeepAlive}", Duration(kSinkEprKeepAliveMax)},
        {"{tSrcSettle}", Duration(kSrcSettleMax)},
        {"{tVDMReceiverResponse}", Duration(kVdmReceiverResponseMax)},
        {"{tVDMSenderResponse}", Duration(kVdmSenderResponseMax)},
        {"{tVDMEnterMode}", Duration(kVdmEnterModeMax)},
        {"{tVDMExitMode}", Duration(kVdmExitModeMax)},
        {"{tVDMBusy}", Duration(kVdmBusyMin)},
        {"{nHardResetCount}", std::to_string(kHardResetCount)},
        {"{nCapsCount}", std::to_string(kCapsCount)},
        {"{vSafe5V}", Trimmed(kSafe5VMinMv, 3) + "V"},
        {"{EprCableVoltage}", Trimmed(kEprCableMinMv, 3) + "V"},
        {"{UnmarkedCableCurrent}", Trimmed(kUnmarkedCableMa, 3) + " A"},
        {"{vSrcNew}", std::to_string(kSrcNewTolerancePercent) + " %"},
        {"{vPpsNew}", std::to_string(kPpsTolerancePercent) + " %"},
        {"{vPpsNewFloor}", std::to_string(kPpsToleranceFloorMv) + " mV"},
    };
}

}  // namespace

std::span<const TLimitQuote> LimitQuotes() {
    // A function-local static is built on the first call and lives to the end of the program, so
    // the returned span stays valid.
    static const std::vector<TLimitQuote> quotes = MakeQuotes();
    return quotes;
}

std::string QuoteLimits(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    size_t i = 0;
    while (i < text.size()) {
        const size_t open = text.find('{', i);
        if (open == std::string_view::npos) break;
        out.append(text, i, open - i);
        const TLimitQuote* match = nullptr;
        // Every mark ends with '}', so at most one mark can match at a given brace. "{vPpsNew}"
        // cannot match the start of "{vPpsNewFloor}".
        for (const TLimitQuote& q : LimitQuotes()) {
            if (text.substr(open, q.Mark.size()) == q.Mark) match = &q;
        }
        if (match) {
            out += match->Figure;
            i = open + match->Mark.size();
        } else {
            // A brace that starts no known mark, such as a plain "{}", is copied through and
            // scanning resumes after it, which leaves argument marks intact for FillPattern.
            out += '{';
            i = open + 1;
        }
    }
    // This appends the tail after the last brace handled, or the whole text when it holds no brace
    // at all.
    out.append(text, i, std::string_view::npos);
    return out;
}

}  // namespace tq
