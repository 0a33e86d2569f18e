#pragma once
// Every text of the protocol checker, in the program's three languages. A text may hold "{}" marks,
// filled in order by the arguments.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "checker/vbus_band.h"
#include "misc/text.h"

namespace tq {

enum class TCheckText : int {
    // verdict
    NoMessages,
    NoContract,
    NoContractSourceOffers,
    ContractInForce,
    FullPower,
    SourceOffers,
    SinkAsksAtMost,
    CableRated,
    LimitedByCable,
    LimitedBySink,
    SinkWantsMore,
    SinkChoseLess,
    ListSeparator,
    // link layer
    CrcMismatch,
    CrcAckedAnyway,
    CrcNotAcked,
    GoodCrcMissing,
    SinkNotAnswering,
    GoodCrcLate,
    GoodCrcTooLate,
    AckedAfterRetries,
    RetriesBeyondCount,
    RepeatedMessageId,
    MessageIdNotAdvancing,
    OrphanGoodCrc,
    Collision,
    DecoderStopped,
    // timing between messages
    ResponseLate,
    ResponseTooLate,
    ResponseMissing,
    PsRdyTooLate,
    PsRdyMissing,
    PsRdyEarly,
    HardReset,
    HardResetLoop,
    CapsUnanswered,
    PpsRequestGap,
    // contract
    PositionMissing,
    CurrentAbove,
    MaxCurrentAbove,
    PowerAbove,
    PpsVoltageOutside,
    PpsCurrentAbove,
    CapabilityMismatch,
    AcceptedBrokenRequest,
    AvsVoltageOutside,
    AvsCurrentAbove,
    // EPR, Data_Reset, extended capabilities
    EprWithoutContract,
    EprSourceNotCapable,
    EprCableUnknown,
    EprCableNotCapable,
    EprKeepAliveLate,
    DataResetNotAccepted,
    PdpBelowOffers,
    // VBUS
    VbusNotReady,
    VbusSettleSlow,
    VbusSteadyOff,
    VbusOvershoot,
    VbusDroop,
    // cable
    CableCurrent,
    CableVoltage,
    // what the capture's analysis found
    DeliveryProvedByAnswer,
    DeliveryProvedByGoodCrc,
    LostAccept,
    CableNoEmarker,
    DiscoverIdentityUnspaced,
    SessionRestart,
    RestartIdZero,
    RestartOnEverySop,
    RestartNewRevision,
    RestartNewOffer,
    NoContractSinkSilent,
    NoValidContract,
    ContractEnded,
    EndedByHardReset,
    EndedByNewSession,
    EndedByRequest,
    SinkNotEprCapable,
    CableNotEprCapable,
    // alternate modes: findings
    VdmOrder,
    VdmPositionMismatch,
    VdmNotFromDfp,
    VdmResponseLate,
    VdmResponseTooLate,
    VdmNoResponse,
    VdmEnterLate,
    VdmExitLate,
    VdmBusyRetryEarly,
    VdmGoesOnAfterNak,
    DpPinNotOffered,
    DpCableUsb2Only,
    Usb4CableTooSlow,
    // alternate modes: the display/data verdict line and its parts
    AltModeLabel,  // the line with its label
    AltDpEntered,
    AltTbtEntered,
    AltUsb4Entered,
    AltNoDpSvid,
    AltEnterNak,
    AltTbtEnterNak,
    AltPinNotOffered,
    AltConfigureNak,
    AltNotConnected,
    AltHpdLow,
    AltEndedByExit,
    AltEndedByHardReset,
    AltCableUsb2,
    AltUsb4CableSlow,
    AltUsb4Rejected,
    AltStopped,
    DpLanes4,
    DpLanes2Usb,
    // the tab
    TabTitle,
    ColumnRule,
    ColumnText,
    Count_
};

// The text in the given language (0 Simplified Chinese, 1 Traditional Chinese, 2 English) with its
// marks filled; an empty text for any other language.
std::string CheckText(TCheckText id, int language = CurrentLanguage,
                      std::initializer_list<std::string_view> args = {});

// The text as written in the table, with its "{}" and limit marks (checker/limit_quotes.h) unfilled.
std::string_view CheckTextPattern(TCheckText id, int language);

// The number texts the checker writes: volts with one decimal ("20.0V"), amperes with two ("3.00A"),
// and the short forms without trailing zeros ("20V", "3.25A", "65W") for what is offered.
std::string VoltsText(int millivolts);
std::string AmpsText(int milliamps);
std::string ShortVoltsText(int millivolts);
std::string ShortAmpsText(int milliamps);
std::string WattsText(int64_t milliwatts);
std::string MillisText(int64_t ticks);  // ticks of 0.1 us as milliseconds with one decimal
std::string MicrosText(int64_t ticks);  // ticks of 0.1 us as whole microseconds
// Measured VBUS beside a limit, to the millivolt ("16.312V"): a value just past a limit never reads
// as the limit itself. The band VBUS must keep after a contract, its edges to the millivolt
// ("9.975–11.025V"); the checker and the charger sweep both write a band by it.
std::string VbusText(int millivolts);
std::string VbusBandText(const TVbusBand& band);

}  // namespace tq
