/*
 * Gathers every three-language text row of the message grid, its memo and the waveform's packet
 * labels into one list, column titles first, then the reset, control, data, request and
 * vendor-memo texts in a fixed order.
 */
#include "pd/message_texts.h"

namespace tq {

std::vector<TriText> MessageTextRows() {
    // The nine column titles come first, so rows[0..8] follow the grid's columns and the named
    // texts start at rows[9].
    std::vector<TriText> rows(kMessageTitleTexts.begin(), kMessageTitleTexts.end());
    // Inserting at the end keeps the listed order after the titles; each TriText is copied into
    // the vector, so the returned rows own their copies.
    rows.insert(rows.end(), {kHardResetText,
                             kCableResetText,
                             kGoodCrcText,
                             kAcceptText,
                             kRejectText,
                             kPsReadyText,
                             kGetSourceCapText,
                             kGetSinkCapText,
                             kSoftResetText,
                             kNotSupportedText,
                             kGetPpsStatusText,
                             kUnknownControlText,
                             kSourceCapCountText,
                             kBistText,
                             kSinkNeedsText,
                             kBatteryStatusText,
                             kAlertText,
                             kGetCountryInfoText,
                             kAdjustableRequestText,
                             kBatteryRequestText,
                             kFixedRequestText,
                             kSerialNumberLine,
                             kMadeOnLine,
                             kFirmwareLine,
                             kHardwareLine,
                             kMakerLine,
                             kNameLine});
    return rows;
}

}  // namespace tq
