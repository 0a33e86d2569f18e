// The virtual bench's chargers: the EPR charger's mode entry, chunked offer, EPR requests and
// keep-alives as they go over the line; requests read as the kind of object they point at (with a
// position of 4 bits); the output's ramp and ring; and the fault switches the charger test uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "capture/capture_record.h"
#include "sim/bench_port.h"
#include "sim/bench_session.h"
#include "sim/pd_messages.h"
#include "sim/simulated_source.h"

namespace tq {
namespace {

using sim::BenchPort;
using sim::PlannedExchange;
using sim::SourceProfile;

// A message as the test reads it back: SOP, extended or not, type, object count.
struct Step {
    // The defaults describe a plain SOP control message with no data objects, so a
    // brace-initialised Step only has to spell out the fields that differ.
    int Sop = kSop;
    bool Extended = false;
    int Type = 0;
    int Objects = 0;
    bool operator==(const Step&) const = default;
};

// Reads the PD header: bit 15 is the extended flag, bits 12..14 the object count and bits 0..4 the
// type. For example, header 0x1161 gives not extended, 1 object, type 1.
Step StepOf(const EncodedMessage& m) {
    return {m.SopKind, ((m.Header >> 15) & 1) != 0, m.Header & 0x1F, (m.Header >> 12) & 7};
}

// Checking the extended bit and the zero object count as well as the type keeps a data or extended
// message that shares the GoodCRC type value from being dropped.
bool IsGoodCrc(const EncodedMessage& m) {
    return !((m.Header >> 15) & 1) && (m.Header >> 12 & 7) == 0 && (m.Header & 0x1F) == sim::kGoodCrc;
}

// Keeps the order of the remaining messages, so the tests can index protocol messages directly,
// without the acknowledgement that follows each one.
std::vector<EncodedMessage> WithoutGoodCrc(const PlannedExchange& ex) {
    std::vector<EncodedMessage> out;
    for (const sim::TimedMessage& tm : ex.Messages)
        if (!IsGoodCrc(tm.Message)) out.push_back(tm.Message);
    return out;
}

// Powers the port at time 0 and attaches at 1000. The note Attach fills in is dropped here.
PlannedExchange Attached(BenchPort& port) {
    port.PowerUp(0);
    std::string note;
    return *port.Attach(1000, note);
}

// The expected list is the whole attach once GoodCRCs are removed: the SPR contract, the EPR Mode
// entry, the cable's discovery on SOP', the two-chunk EPR offer and the EPR request. The indices
// used below point into this list.
TEST(VirtualCharger, EprChargerEntersEprModeAtTheAttach) {
    BenchPort port(3, {}, SourceProfile::Epr);
    const PlannedExchange ex = Attached(port);
    const std::vector<EncodedMessage> messages = WithoutGoodCrc(ex);
    const std::vector<Step> expected = {
        {kSop, false, sim::kSourceCapabilitiesMessage, 5},
        {kSop, false, sim::kRequestMessage, 1},
        {kSop, false, sim::kAccept, 0},
        {kSop, false, sim::kPsRdy, 0},
        {kSop, false, sim::kEprModeMessage, 1},  // Enter
        {kSop, false, sim::kEprModeMessage, 1},  // Enter acknowledged
        {kSopPrime, false, sim::kVendorDefinedMessage, 1},
        {kSopPrime, false, sim::kVendorDefinedMessage, 5},
        {kSop, false, sim::kEprModeMessage, 1},  // Enter succeeded
        {kSop, true, sim::kEprSourceCapabilitiesMessage, 7},
        {kSop, true, sim::kEprSourceCapabilitiesMessage, 1},  // the sink asks for chunk 1
        {kSop, true, sim::kEprSourceCapabilitiesMessage, 3},
        {kSop, false, sim::kEprRequestMessage, 2},
        {kSop, false, sim::kAccept, 0},
        {kSop, false, sim::kPsRdy, 0},
    };
    // This asserts rather than expects, so the indexed checks below never read past the end of
    // messages.
    ASSERT_EQ(messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(StepOf(messages[i]), expected[i]) << i;

    EXPECT_EQ(messages[0].Objects[0] >> 23 & 1, 1u);  // the source says it can do EPR
    EXPECT_EQ(messages[1].Objects[0] >> 22 & 1, 1u);  // and so does the sink
    // Index 4 is the sink's Enter, and indices 5 and 8 are the source's answers, in the order the
    // expected list gives.
    EXPECT_EQ(messages[4].Objects[0], sim::EprModeDo(sim::EprModeAction::Enter, 140));
    EXPECT_EQ(messages[5].Objects[0], sim::EprModeDo(sim::EprModeAction::EnterAcknowledged));
    EXPECT_EQ(messages[8].Objects[0], sim::EprModeDo(sim::EprModeAction::EnterSucceeded));
    // Index 7 is the cable's five-object answer on SOP'. Its last object is the VDO whose 1-bit
    // and two 2-bit fields are checked here.
    const uint32_t cableVdo = messages[7].Objects[4];
    EXPECT_EQ(cableVdo >> 17 & 1, 1u);  // EPR mode capable
    EXPECT_EQ(cableVdo >> 9 & 3, 3u);   // 50 V
    EXPECT_EQ(cableVdo >> 5 & 3, 2u);   // 5 A
    // The EPR request carries the copy of the object it asks for.
    EXPECT_EQ(messages[12].Objects[1], messages[0].Objects[0]);
    EXPECT_TRUE(port.InEprMode());
    EXPECT_EQ(port.PlannedContract().VoltageMv, 5000);
    EXPECT_TRUE(port.PlannedContract().Epr);
}

// The EPR offer arrives at indices 9 and 11, and index 10 is the sink's chunk request. Each
// chunk's objects start with a 2-byte extended header followed by the data bytes.
TEST(VirtualCharger, EprOfferChunksPutTogetherAreTheEprObjects) {
    BenchPort port(3, {}, SourceProfile::Epr);
    const std::vector<EncodedMessage> messages = WithoutGoodCrc(Attached(port));
    std::vector<uint8_t> bytes;
    for (size_t chunk : {size_t{9}, size_t{11}}) {
        const std::vector<uint8_t> all = sim::ObjectBytes(messages[chunk].Objects);
        // Data Size is 9 bits: the low byte plus bit 0 of the second byte. 36 bytes is nine 32-bit
        // objects. In the second byte, bit 7 flags chunking and bits 3..6 hold the chunk number.
        const int dataSize = all[0] | (all[1] & 1) << 8;
        EXPECT_EQ(dataSize, 36);
        EXPECT_EQ(all[1] >> 7, 1);                        // chunked
        EXPECT_EQ(all[1] >> 3 & 15, chunk == 9 ? 0 : 1);  // chunk number
        // Chunk 0 supplies 26 bytes and chunk 1 the remaining 36 − 26 = 10. Any padding after
        // those 10 bytes is not copied.
        const size_t size = std::min<size_t>(26, 36 - bytes.size());
        bytes.insert(bytes.end(), all.begin() + 2, all.begin() + 2 + static_cast<std::ptrdiff_t>(size));
    }
    // A fresh SimulatedSource with no faults rebuilds the offer, so the bytes sent over the line
    // must equal its EprCapabilities in order.
    const std::vector<uint32_t> expected = sim::SimulatedSource({}, SourceProfile::Epr).EprCapabilities();
    ASSERT_EQ(expected.size(), 9u);
    EXPECT_EQ(bytes, sim::ObjectBytes(expected));
    EXPECT_EQ(expected[5], 0u);  // positions 6 and 7 are empty
    EXPECT_EQ(expected[6], 0u);
    // The chunk request is extended too, and its single object holds the extended header whose
    // flag bit is checked here.
    const std::vector<uint8_t> request = sim::ObjectBytes(messages[10].Objects);
    EXPECT_EQ(request[1] >> 2 & 1, 1);  // request chunk
}

// BenchPort(3) takes the Standard profile. The four messages are the offer, the request, Accept
// and PS_RDY, with both EPR bits clear.
TEST(VirtualCharger, StandardChargerNeverEntersEprMode) {
    BenchPort port(3);
    const std::vector<EncodedMessage> messages = WithoutGoodCrc(Attached(port));
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].Objects.size(), 5u);
    EXPECT_EQ(messages[0].Objects[0] >> 23 & 1, 0u);
    EXPECT_EQ(messages[1].Objects[0] >> 22 & 1, 0u);
    EXPECT_FALSE(port.InEprMode());
}

// Requests the instrument makes for a position: the request object is made for the kind of object
// offered there, and the charger judges it by the same object.
TEST(VirtualCharger, RequestsAreReadAsTheKindOfObjectTheyPointAt) {
    // Millivolts is 0 when the case asks for a fixed object. ContractMv and Avs are only checked
    // when Accepted is true.
    struct Case {
        const char* Name;
        SourceProfile Profile;
        int Position;
        int Milliamps;
        int Millivolts;
        bool Accepted;
        int ContractMv;
        bool Avs;
    };
    // From these cases, the EPR offer has fixed objects at 4 and 8, AVS at 5 and 9, and 6 empty,
    // while the Standard offer has PPS at 5. Position 9 is 0b1001, which a 3-bit field would read
    // as 1, an offered object; the Reject therefore shows all four bits are read.
    const Case cases[] = {
        {"EPR fixed 28 V", SourceProfile::Epr, 8, 5000, 0, true, 28000, false},
        {"EPR AVS 20 V", SourceProfile::Epr, 9, 5000, 20000, true, 20000, true},
        {"EPR AVS 6 A above its 5 A", SourceProfile::Epr, 9, 6000, 20000, false, 0, true},
        {"EPR AVS 30 V above its range", SourceProfile::Epr, 9, 3000, 30000, false, 0, true},
        {"SPR AVS 12.3 V", SourceProfile::Epr, 5, 5000, 12300, true, 12300, true},
        {"SPR AVS 8 V below its range", SourceProfile::Epr, 5, 3000, 8000, false, 0, true},
        {"EPR fixed 20 V 5 A", SourceProfile::Epr, 4, 5000, 0, true, 20000, false},
        {"empty position 6", SourceProfile::Epr, 6, 1000, 0, false, 0, false},
        {"position 10 beyond the offer", SourceProfile::Epr, 10, 1000, 0, false, 0, false},
        {"PPS 9 V", SourceProfile::Standard, 5, 3000, 9000, true, 9000, false},
        {"fixed 20 V 3.25 A", SourceProfile::Standard, 4, 3250, 0, true, 20000, false},
        {"position 9 is not position 1", SourceProfile::Standard, 9, 1000, 0, false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets a fresh port with seed 7, so no contract carries over from one case to
        // the next.
        BenchPort port(7, {}, c.Profile);
        const PlannedExchange attach = Attached(port);
        std::string note;
        const auto ex =
            port.RequestObject(attach.LastMessageEnd + 50000, c.Position, c.Milliamps, c.Millivolts, note);
        ASSERT_TRUE(ex.has_value());
        const std::vector<EncodedMessage> messages = WithoutGoodCrc(*ex);
        ASSERT_GE(messages.size(), 2u);
        const bool epr = c.Profile == SourceProfile::Epr;
        // The profile alone picks the message type, because the EPR charger is already in EPR mode
        // once Attached returns.
        EXPECT_EQ(StepOf(messages[0]).Type, epr ? sim::kEprRequestMessage : sim::kRequestMessage);
        EXPECT_EQ(static_cast<int>(messages[0].Objects[0] >> 28), c.Position);
        EXPECT_EQ(StepOf(messages[1]).Type, c.Accepted ? sim::kAccept : sim::kReject) << note;
        // A rejected case ends after the type check, since no contract or VBUS change follows it.
        if (!c.Accepted) continue;
        EXPECT_EQ(port.PlannedContract().VoltageMv, c.ContractMv);
        EXPECT_EQ(port.PlannedContract().Avs, c.Avs);
        // 20000 after the exchange's last message, VBUS must read exactly the contract voltage.
        EXPECT_EQ(port.Vbus().At(ex->LastMessageEnd + 20000), c.ContractMv);
    }
}

TEST(VirtualCharger, VbusRampsRingsAndSettlesBeforePsRdy) {
    BenchPort port(7, {}, SourceProfile::Epr);
    const PlannedExchange attach = Attached(port);
    std::string note;
    // Fixed 28 V at position 8, 5000 mA.
    const PlannedExchange ex = *port.RequestObject(attach.LastMessageEnd + 50000, 8, 5000, 0, note);
    const std::vector<EncodedMessage> messages = WithoutGoodCrc(ex);
    // Index 0 is the request, 1 its GoodCRC and 2 the Accept, so the scan starts when the Accept
    // starts.
    const sim::SimMicros accept = ex.Messages[2].Start;
    const sim::SimMicros psRdy = std::find_if(ex.Messages.begin(), ex.Messages.end(), [](const auto& tm) {
                                     return StepOf(tm.Message).Type == sim::kPsRdy && !IsGoodCrc(tm.Message);
                                 })->Start;
    int peak = 0;
    sim::SimMicros above27V = 0;
    // Samples every 100 up to 100000 past PS_RDY, recording the peak and the first time VBUS
    // reaches 27000 mV.
    for (sim::SimMicros t = accept; t < psRdy + 100000; t += 100) {
        const int mv = port.Vbus().At(t);
        peak = std::max(peak, mv);
        if (mv >= 27000 && above27V == 0) above27V = t;
    }
    // A slew-limited ramp (not a jump), a ring of a few hundred millivolts, settled at PS_RDY.
    EXPECT_GT(above27V - accept, 25000 + 30000);
    EXPECT_GT(peak, 28000 + 300);
    EXPECT_LT(peak, 28000 + 1400);
    EXPECT_NEAR(port.Vbus().At(psRdy), 28000, 300);
    // At() gives the noiseless curve, which is exactly 28000 here. The loop below reads Output(),
    // whose spread over 100000 of time must be more than 4 and at most 12 mV.
    EXPECT_EQ(port.Vbus().At(psRdy + 50000), 28000);
    // What the meters see carries a little noise around the curve.
    int low = 99999, high = 0;
    for (sim::SimMicros t = psRdy + 50000; t < psRdy + 150000; t += 100) {
        low = std::min(low, port.Vbus().Output(t));
        high = std::max(high, port.Vbus().Output(t));
    }
    EXPECT_GT(high - low, 4);
    EXPECT_LE(high - low, 12);
}

TEST(VirtualCharger, KeepAlivesFollowEveryFewHundredMilliseconds) {
    BenchPort port(7, {}, SourceProfile::Epr);
    PlannedExchange ex = Attached(port);
    const sim::SimMicros from = ex.LastMessageEnd;
    // Keep-alives are planned for 1500000 past the attach's end. Only messages after that end are
    // examined.
    port.AddKeepAlives(ex, from + 1500000);
    std::vector<sim::SimMicros> keepAlives;
    std::vector<int> ids;
    for (const sim::TimedMessage& tm : ex.Messages) {
        if (tm.Start <= from || IsGoodCrc(tm.Message)) continue;
        EXPECT_EQ(StepOf(tm.Message), (Step{kSop, true, sim::kExtendedControlMessage, 1}));
        // The extended control type sits in bits 16..23 of the one object. The cast keeps those 8
        // bits.
        const uint8_t type = static_cast<uint8_t>(tm.Message.Objects[0] >> 16);
        if (type == sim::kEprKeepAlive) {
            keepAlives.push_back(tm.Start);
            // Header bits 9..11 are the MessageID.
            ids.push_back(tm.Message.Header >> 9 & 7);
        } else {
            EXPECT_EQ(type, sim::kEprKeepAliveAck);
        }
    }
    // A 1.5 s window with gaps of 250..500 ms must hold at least three keep-alives.
    ASSERT_GE(keepAlives.size(), 3u);
    for (size_t i = 1; i < keepAlives.size(); ++i) {
        EXPECT_GE(keepAlives[i] - keepAlives[i - 1], 250000);
        EXPECT_LE(keepAlives[i] - keepAlives[i - 1], 500000);
        // MessageIDs wrap modulo 8, so 7 is followed by 0.
        EXPECT_EQ(ids[i], (ids[i - 1] + 1) % 8);
    }
    BenchPort standard(7);
    PlannedExchange plain = Attached(standard);
    const size_t count = plain.Messages.size();
    // On a Standard port AddKeepAlives leaves the exchange's message count unchanged.
    standard.AddKeepAlives(plain, plain.LastMessageEnd + 1500000);
    EXPECT_EQ(plain.Messages.size(), count);
}

TEST(VirtualCharger, FaultSwitchesOfTheChargerTest) {
    struct Case {
        const char* Name;
        sim::SourceFaults Faults;
        int Position;
        int AnswerType;  // 0: none
        int SettledMv;
    };
    // Off-target settles at 21400 for 20 V (20000 × 1.07) and at exactly 9000 for 9 V.
    const Case cases[] = {
        {"sound", {}, 4, sim::kAccept, 20000},
        {"rejects object 3", {.RejectPosition = 3}, 3, sim::kReject, 0},
        {"rejects object 3, not 4", {.RejectPosition = 3}, 4, sim::kAccept, 20000},
        {"sits 7 % high above 12 V", {.OffTarget = true}, 4, sim::kAccept, 21400},
        {"not at 9 V", {.OffTarget = true}, 2, sim::kAccept, 9000},
        {"settles slowly", {.SlowVbus = true}, 4, sim::kAccept, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BenchPort port(7, c.Faults, SourceProfile::Standard);
        const PlannedExchange attach = Attached(port);
        std::string note;
        const PlannedExchange ex =
            *port.RequestObject(attach.LastMessageEnd + 50000, c.Position, 3000, 0, note);
        const std::vector<EncodedMessage> messages = WithoutGoodCrc(ex);
        // The message count is 1 with no answer, 2 with a Reject, and 3 with Accept and PS_RDY.
        ASSERT_EQ(messages.size(), c.AnswerType == 0 ? 1u : c.AnswerType == sim::kReject ? 2u : 3u) << note;
        if (c.AnswerType != 0) {
            EXPECT_EQ(StepOf(messages[1]).Type, c.AnswerType);
        }
        if (c.SettledMv != 0) {
            // 700000 after the exchange, even the slow case must have settled to its target.
            EXPECT_EQ(port.Vbus().At(ex.LastMessageEnd + 700000), c.SettledMv);
        }
        if (c.Faults.SlowVbus) {
            // With SlowVbus, VBUS is still under 19000 when PS_RDY ends, although the target is
            // 20000.
            EXPECT_LT(port.Vbus().At(ex.LastMessageEnd), 19000);
        }
    }
}

// A sink whose request goes unanswered gives up when its SenderResponseTimer runs out: a Hard Reset
// instead of keep-alives, after which the source drops VBUS to vSafe0V, brings back vSafe5V and offers
// anew from MessageID 0 (and the EPR charger takes the sink back into EPR mode).
TEST(VirtualCharger, UnansweredRequestEndsInTheSinksHardReset) {
    const struct {
        const char* Name;
        SourceProfile Profile;
    } cases[] = {{"standard charger", SourceProfile::Standard}, {"EPR charger", SourceProfile::Epr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // IgnoreRequest is set to 1, and position 2 is requested at 3000 mA.
        BenchPort port(7, {.IgnoreRequest = 1}, c.Profile);
        const PlannedExchange attach = Attached(port);
        std::string note;
        PlannedExchange ex = *port.RequestObject(attach.LastMessageEnd + 50000, 2, 3000, 0, note);
        // Keep-alives are planned as well, so the checks below show that a Hard Reset takes their
        // place.
        port.AddKeepAlives(ex, ex.LastMessageEnd + 1500000);
        // The request, the source's GoodCRC, and nothing else before the Hard Reset.
        ASSERT_GE(ex.Messages.size(), 4u);
        EXPECT_TRUE(IsGoodCrc(ex.Messages[1].Message));
        const sim::TimedMessage& reset = ex.Messages[2];
        ASSERT_EQ(reset.Message.SopKind, kHardReset) << note;
        // The wait is measured from the end of the GoodCRC: its start plus its on-line time.
        const sim::SimMicros goodCrcEnd = ex.Messages[1].Start + sim::MessageMicros(ex.Messages[1].Message);
        EXPECT_GE(reset.Start - goodCrcEnd, 27000);  // tSenderResponse, 27..33 ms
        EXPECT_LE(reset.Start - goodCrcEnd, 33000);
        // There is exactly one Hard Reset in the whole exchange, keep-alives included.
        EXPECT_EQ(std::count_if(ex.Messages.begin(), ex.Messages.end(),
                                [](const sim::TimedMessage& m) { return m.Message.SopKind == kHardReset; }),
                  1);

        const EncodedMessage& offer = ex.Messages[3].Message;
        EXPECT_EQ(StepOf(offer).Type, sim::kSourceCapabilitiesMessage);
        EXPECT_EQ((offer.Header >> 9) & 7, 0);  // MessageID 0: a new session
        int lowest = 99999;
        // Scans in steps of 1000 between the reset and the new offer to find the lowest VBUS.
        for (sim::SimMicros t = reset.Start; t < ex.Messages[3].Start; t += 1000)
            lowest = std::min(lowest, port.Vbus().At(t));
        EXPECT_LT(lowest, 800);  // vSafe0V
        EXPECT_EQ(port.Vbus().At(ex.Messages[3].Start), 5000);
        // After the reset, only the EPR charger puts the port back into EPR mode.
        EXPECT_EQ(port.InEprMode(), c.Profile == SourceProfile::Epr);

        // The capture of it decodes to the same Hard Reset.
        const TCaptureRecord record = BuildCaptureRecord(sim::BenchSessionCapture(
            {.IgnoreRequest = 1}, sim::FixedRdo(2, 3000, c.Profile == SourceProfile::Epr), 7, c.Profile));
        EXPECT_EQ(std::count_if(record.DecodeLists.Packets.begin(), record.DecodeLists.Packets.end(),
                                [](const TPdPacket& p) { return p.SopKind == kHardReset; }),
                  1);
    }
}

// The recorded EPR session decodes into the same messages the bench planned, every one of them.
TEST(VirtualCharger, RecordedEprSessionDecodesMessageForMessage) {
    // The capture and the bench port share seed 5, the EPR profile and the same AVS request
    // (position 9, 24 V, 5 A), so both sessions should be identical.
    const TCaptureRecord record =
        BuildCaptureRecord(sim::BenchSessionCapture({}, sim::AvsRdo(9, 24000, 5000), 5, SourceProfile::Epr));
    BenchPort port(5, {}, SourceProfile::Epr);
    port.PowerUp(0);
    std::string note;
    PlannedExchange session = *port.Attach(1000, note);
    // JoinExchanges appends the request exchange after the attach. Keep-alives for 1000000 are
    // then added to the joined plan.
    session = sim::JoinExchanges(
        session, *port.Request(session.LastMessageEnd + 50000, sim::AvsRdo(9, 24000, 5000), note));
    port.AddKeepAlives(session, session.LastMessageEnd + 1000000);
    const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
    // GoodCRCs and keep-alives count here too. Each packet must match the planned message's
    // header, SOP kind and every object.
    ASSERT_EQ(packets.size(), session.Messages.size());
    for (size_t i = 0; i < packets.size(); ++i) {
        const EncodedMessage& m = session.Messages[i].Message;
        EXPECT_EQ(packets[i].Header, m.Header) << i;
        EXPECT_EQ(packets[i].SopKind, m.SopKind) << i;
        for (size_t k = 0; k < m.Objects.size(); ++k) EXPECT_EQ(packets[i].Objects[k], m.Objects[k]) << i;
    }
    EXPECT_EQ(port.PlannedContract().VoltageMv, 24000);
    EXPECT_TRUE(port.PlannedContract().Avs && port.PlannedContract().Epr);
}

TEST(VirtualCharger, SimulateOptionNamesTheCharger) {
    using sim::SimulateOption;
    // A bare --simulate means Standard, and a value after = must name a known profile. Other
    // options, including ones that only share the prefix, are NotThis.
    EXPECT_EQ(sim::ParseSimulateOption("--simulate"), SimulateOption::Standard);
    EXPECT_EQ(sim::ParseSimulateOption("--simulate=epr"), SimulateOption::Epr);
    EXPECT_EQ(sim::ParseSimulateOption("--simulate=standard"), SimulateOption::Standard);
    EXPECT_EQ(sim::ParseSimulateOption("--simulate=48v"), SimulateOption::Unknown);
    EXPECT_EQ(sim::ParseSimulateOption("--simulated"), SimulateOption::NotThis);
    EXPECT_EQ(sim::ParseSimulateOption("--seconds"), SimulateOption::NotThis);
}

}  // namespace
}  // namespace tq
