#pragma once
// The protocol checker: runs over a decoded capture (packets, their words, VBUS samples) and says what
// went wrong in the negotiation and why the device gets less power than it could.
#include <cstdint>
#include <span>

#include "capture/capture_record.h"
#include "checker/check_report.h"
#include "misc/text.h"
#include "pd/decode_lists.h"

namespace tq {

// lists: the decoder's output; analysis: the capture's analysis of lists.Packets; vbus: the capture's
// samples in mV (sample k at tick 10,000 * k); endTick: the capture's duration. Texts in the given
// language.
TCheckReport CheckCapture(const TDecodeLists& lists, const TCaptureAnalysis& analysis,
                          std::span<const uint16_t> vbus, int32_t endTick, int language = CurrentLanguage);

// The same for a capture record, which keeps its analysis.
inline TCheckReport CheckCapture(const TCaptureRecord& record, int language = CurrentLanguage) {
    return CheckCapture(record.DecodeLists, record.Analysis, record.VbusSamples, record.Duration(), language);
}

}  // namespace tq
