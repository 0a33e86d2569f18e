#pragma once
// PD sessions written with the BMC encoder for the tests: objects and headers built from the field
// table entries, a CC line on which each sender counts its own MessageIDs, and an EPR charger's
// session (SPR contract, EPR entry, chunked EPR capabilities, an EPR AVS request, keep-alives).
#include <cstdint>
#include <vector>

#include "capture/bmc_encoder.h"
#include "capture/capture_record.h"
#include "pd/message_fields.h"
#include "pd/pd_header.h"
#include "pd/power_fields.h"

namespace tq::testing {

constexpr int32_t kTicksPerMs = 10000;

inline uint32_t With(uint32_t word, const TPdBits& field, uint32_t value) {
    return PdWordWith(field, word, value);
}

// Objects built from their fields.
inline uint32_t Fixed(int mv, int ma, bool eprCapable = false) {
    return With(
        With(With(0, pdf::kFixedVoltage, uint32_t(mv / 50)), pdf::kFixedMaxCurrent, uint32_t(ma / 10)),
        pdf::kFixedEprCapable, eprCapable);
}
inline uint32_t Apdo(uint32_t type) {
    return With(With(0, pdf::kPdoKind, 3), pdf::kApdoType, type);
}
inline uint32_t Pps(int minMv, int maxMv, int ma) {
    return With(With(With(Apdo(0), pdf::kPpsMinVoltage, uint32_t(minMv / 100)), pdf::kPpsMaxVoltage,
                     uint32_t(maxMv / 100)),
                pdf::kPpsMaxCurrent, uint32_t(ma / 50));
}
inline uint32_t SprAvs(int ma15, int ma20) {
    return With(With(Apdo(2), pdf::kSprAvsMaxCurrent15, uint32_t(ma15 / 10)), pdf::kSprAvsMaxCurrent20,
                uint32_t(ma20 / 10));
}
inline uint32_t EprAvs(int minMv, int maxMv, int pdpW) {
    return With(With(With(Apdo(1), pdf::kEprAvsMinVoltage, uint32_t(minMv / 100)), pdf::kEprAvsMaxVoltage,
                     uint32_t(maxMv / 100)),
                pdf::kEprAvsPdp, uint32_t(pdpW));
}
inline uint32_t FixedRdo(int position, int ma, bool eprCapable = false) {
    return With(With(With(With(0, pdf::kRdoPosition, uint32_t(position)), pdf::kRdoOperatingCurrent,
                          uint32_t(ma / 10)),
                     pdf::kRdoMaxCurrent, uint32_t(ma / 10)),
                pdf::kRdoEprCapable, eprCapable);
}
inline uint32_t PpsRdo(int position, int mv, int ma) {
    return With(With(With(0, pdf::kRdoPosition, uint32_t(position)), pdf::kRdoPpsVoltage, uint32_t(mv / 20)),
                pdf::kRdoPpsCurrent, uint32_t(ma / 50));
}
inline uint32_t AvsRdo(int position, int mv, int ma) {
    return With(
        With(With(With(0, pdf::kRdoPosition, uint32_t(position)), pdf::kRdoAvsVoltage, uint32_t(mv / 25)),
             pdf::kRdoAvsCurrent, uint32_t(ma / 50)),
        pdf::kRdoEprCapable, 1);
}
inline uint32_t EprMode(TEprModeAction action, uint32_t data = 0) {
    return With(With(0, pdf::kEprModeAction, uint32_t(action)), pdf::kEprModeData, data);
}

// Extended messages: the extended header and the data block as words.
inline std::vector<uint32_t> ExtendedWords(std::vector<uint8_t> data, bool chunked = false, int chunk = 0,
                                           int size = -1) {
    uint32_t header = With(0, pdf::kExtDataSize, uint32_t(size < 0 ? int(data.size()) : size));
    header = With(With(header, pdf::kExtChunked, chunked), pdf::kExtChunkNumber, uint32_t(chunk));
    data.insert(data.begin(), {uint8_t(header), uint8_t(header >> 8)});
    while (data.size() % 4) data.push_back(0);
    std::vector<uint32_t> words(data.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] =
            data[4 * i] | data[4 * i + 1] << 8 | data[4 * i + 2] << 16 | uint32_t(data[4 * i + 3]) << 24;
    return words;
}
inline std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> bytes;
    for (uint32_t w : words)
        for (int b = 0; b < 4; ++b) bytes.push_back(uint8_t(w >> (8 * b)));
    return bytes;
}

// Port: the source as VCONN source, speaking to the cable plug on SOP'.
enum class From { Source, Sink, Cable, Port };

// A CC line written message by message, each sender counting its own MessageIDs; every message is
// answered by a GoodCRC unless told otherwise. A test that needs a fault puts a prepared message
// (a retry, a chosen MessageID, a damaged CRC, a late GoodCRC) or an unreadable transmission.
class Line {
public:
    Line() {
        Builder.SetVbus(5000);
        At(1);
    }
    Line& At(double ms) {
        const auto tick = static_cast<int32_t>(ms * kTicksPerMs);
        if (tick > Builder.Now()) Builder.AddIdle(tick - Builder.Now());
        return *this;
    }
    Line& After(double ms) { return At(static_cast<double>(Builder.Now()) / kTicksPerMs + ms); }
    Line& Vbus(int mv) {
        Builder.SetVbus(uint16_t(mv));
        return *this;
    }
    static uint16_t Header(TPdMessageType type, From from, int id, size_t objects, int revision = 2) {
        uint32_t h = With(0, pdf::kHeaderExtended, PdMessageClassOf(type) == TPdMessageClass::Extended);
        h = With(h, pdf::kHeaderObjectCount, uint32_t(objects));
        h = With(h, pdf::kHeaderMessageId, uint32_t(id));
        h = With(h, pdf::kHeaderPowerRole, from != From::Sink && from != From::Port);
        h = With(h, pdf::kHeaderRevision, uint32_t(revision));
        h = With(h, pdf::kHeaderDataRole, from == From::Source);
        return uint16_t(With(h, pdf::kHeaderMessageType, uint32_t(PdMessageNumber(type))));
    }
    // The next message of a sender, not yet on the line: its MessageID counted, or id when given (the
    // count goes on from there).
    EncodedMessage Next(From from, TPdMessageType type, std::vector<uint32_t> objects = {}, int id = -1) {
        const int sop = from == From::Cable || from == From::Port ? kSopPrime : kSop;
        uint32_t& counter = from == From::Source ? SourceId
                            : from == From::Sink ? SinkId
                            : from == From::Port ? PortId
                                                 : CableId;
        const int messageId = id >= 0 ? id : int(counter++ & 7);
        if (id >= 0) counter = uint32_t(id + 1);
        return {sop, Header(type, from, messageId, objects.size(), Revision), std::move(objects), 0};
    }
    // Puts m on the line as it stands (a retry, a damaged CRC); the receiver's GoodCRC starts
    // goodCrcGapUs after it (none when negative).
    Line& Put(const EncodedMessage& m, double goodCrcGapUs = 60) {
        Builder.AddMessage(m);
        if (goodCrcGapUs < 0) return *this;
        // The header's power role bit is the cable plug bit on SOP'.
        const bool sourceOrPlug = PdWordValue(pdf::kHeaderPowerRole, m.Header) != 0;
        const From receiver = m.SopKind == kSop ? (sourceOrPlug ? From::Sink : From::Source)
                                                : (sourceOrPlug ? From::Port : From::Cable);
        GoodCrc(receiver, int(PdWordValue(pdf::kHeaderMessageId, m.Header)), m.SopKind, goodCrcGapUs);
        return *this;
    }
    // Sends a message, 1 ms of quiet after it; ack: its GoodCRC follows (with the receiver's side).
    EncodedMessage Send(From from, TPdMessageType type, std::vector<uint32_t> objects = {}, bool ack = true,
                        int id = -1) {
        EncodedMessage m = Next(from, type, std::move(objects), id);
        Put(m, ack ? 60 : -1);
        After(1);
        return m;
    }
    void GoodCrc(From from, int id, int sop = kSop, double gapUs = 60) {
        After(gapUs / 1000.0);
        // On SOP' the cable plug sets the cable plug bit; the port does not.
        const From who = sop == kSop ? from : from == From::Cable ? From::Cable : From::Port;
        Builder.AddMessage({sop, Header(TPdMessageType::GoodCrc, who, id, 0, Revision), {}, 0});
    }
    // A preamble, SOP and the start of a header, then symbols that are no data: a transmission the
    // decoder cannot read.
    Line& Garbage() {
        const std::vector<uint8_t> symbols = {kSymSync1,     kSymSync1, kSymSync1, kSymSync2, FourBFiveB(1),
                                              FourBFiveB(2), 0,         0,         0};
        Builder.AddSymbols(symbols);
        Builder.AddIdle(200);
        return *this;
    }
    void Reset() { SourceId = SinkId = CableId = PortId = 0; }
    void HardReset() {
        Builder.AddReset(kHardReset);
        Reset();
        After(1);
    }
    // The PD revision the headers that follow carry (2 = 3.x, 1 = 2.0).
    int Revision = 2;
    TStoredCapture Stored() {
        After(5);
        return Builder.Stored(0);
    }
    TCaptureRecord Record() { return BuildCaptureRecord(Stored()); }

private:
    CaptureBuilder Builder{7, 1.0};
    uint32_t SourceId = 0, SinkId = 0, CableId = 0, PortId = 0;
};

// A port's Discover Identity request on SOP' and a passive cable plug's ACK (rated 50 V 5 A, EPR).
inline uint32_t DiscoverIdentityRequest() {
    return With(With(With(0, pdf::kVdmSvid, 0xFF00), pdf::kVdmType, 1), pdf::kVdmCommand, 1);
}
inline std::vector<uint32_t> CableIdentityAck() {
    const uint32_t ack =
        With(With(DiscoverIdentityRequest(), pdf::kVdmCommandType, 1), pdf::kVdmVersionMajor, 1);
    const uint32_t idHeader = With(0, pdf::kIdHeaderCableProductType, 3);
    const uint32_t cableVdo = With(With(With(0, pdf::kPassiveCableMaxVbus, 3), pdf::kPassiveCableCurrent, 2),
                                   pdf::kPassiveCableEprCapable, 1);
    return {ack, idHeader, 0, 0, cableVdo};
}

inline const std::vector<uint32_t> kSprOffer = {Fixed(5000, 3000, true), Fixed(9000, 3000),
                                                Fixed(15000, 3000), Fixed(20000, 5000), SprAvs(3000, 2250)};

// Offer, request, Accept, VBUS, PS_RDY.
inline void Contract(Line& line, const std::vector<uint32_t>& offer, uint32_t rdo, int vbusMv,
                     TPdMessageType request = TPdMessageType::Request, std::vector<uint32_t> extra = {}) {
    line.Send(From::Source, TPdMessageType::SourceCapabilities, offer);
    std::vector<uint32_t> objects = {rdo};
    objects.insert(objects.end(), extra.begin(), extra.end());
    line.After(2).Send(From::Sink, request, objects);
    line.After(1.5).Send(From::Source, TPdMessageType::Accept);
    line.After(29).Vbus(vbusMv);
    line.After(30).Send(From::Source, TPdMessageType::PsRdy);
    line.After(50);
}

// The EPR part: a cable that carries 50 V 5 A, EPR entry from an SPR contract, the EPR capabilities in
// two chunks, an EPR AVS request, keep-alives.
struct EprSession {
    bool contractFirst = true;
    bool cable = true;
    double keepAliveEvery = 400;
};

inline const std::vector<uint32_t> kEprOffer = {Fixed(5000, 3000, true),
                                                Fixed(9000, 3000),
                                                Fixed(15000, 3000),
                                                Fixed(20000, 5000),
                                                SprAvs(3000, 2250),
                                                0,
                                                0,
                                                Fixed(28000, 5000),
                                                EprAvs(15000, 28000, 140)};

inline TStoredCapture EprStored(const EprSession& s) {
    Line line;
    if (s.cable) {
        const uint32_t request =
            With(With(With(0, pdf::kVdmSvid, 0xFF00), pdf::kVdmType, 1), pdf::kVdmCommand, 1);
        const uint32_t ack = With(With(request, pdf::kVdmCommandType, 1), pdf::kVdmVersionMajor, 1);
        const uint32_t idHeader = With(0, pdf::kIdHeaderCableProductType, 3);
        const uint32_t cableVdo =
            With(With(With(0, pdf::kPassiveCableMaxVbus, 3), pdf::kPassiveCableCurrent, 2),
                 pdf::kPassiveCableEprCapable, 1);
        line.Send(From::Cable, TPdMessageType::VendorDefined, {ack, idHeader, 0, 0, cableVdo});
    }
    if (s.contractFirst) {
        Contract(line, kSprOffer, FixedRdo(4, 3000, true), 20000);
    } else {
        line.Send(From::Source, TPdMessageType::SourceCapabilities, kSprOffer);
        line.After(50);
    }
    line.Send(From::Sink, TPdMessageType::EprMode, {EprMode(TEprModeAction::Enter, 140)});
    line.After(2).Send(From::Source, TPdMessageType::EprMode, {EprMode(TEprModeAction::EnterAcknowledged)});
    line.After(200).Send(From::Source, TPdMessageType::EprMode, {EprMode(TEprModeAction::EnterSucceeded)});
    const std::vector<uint8_t> data = Bytes(kEprOffer);
    line.After(2).Send(From::Source, TPdMessageType::EprSourceCapabilities,
                       ExtendedWords({data.begin(), data.begin() + 26}, true, 0, int(data.size())));
    // The sink asks for the next chunk; the source sends it.
    uint32_t chunkRequest =
        With(With(With(0, pdf::kExtChunked, 1), pdf::kExtRequestChunk, 1), pdf::kExtChunkNumber, 1);
    line.After(1).Send(From::Sink, TPdMessageType::EprSourceCapabilities, {chunkRequest});
    line.After(1).Send(From::Source, TPdMessageType::EprSourceCapabilities,
                       ExtendedWords({data.begin() + 26, data.end()}, true, 1, int(data.size())));
    line.After(2).Send(From::Sink, TPdMessageType::EprRequest, {AvsRdo(9, 28000, 5000), kEprOffer[8]});
    line.After(1.5).Send(From::Source, TPdMessageType::Accept);
    line.After(29).Vbus(28000);
    line.After(100).Send(From::Source, TPdMessageType::PsRdy);
    for (int i = 0; i < 3; ++i) {
        line.After(s.keepAliveEvery)
            .Send(From::Sink, TPdMessageType::ExtendedControl,
                  ExtendedWords({uint8_t(TExtendedControlType::EprKeepAlive), 0}));
        line.After(2).Send(From::Source, TPdMessageType::ExtendedControl,
                           ExtendedWords({uint8_t(TExtendedControlType::EprKeepAliveAck), 0}));
    }
    return line.Stored();
}

inline TCaptureRecord EprCapture(const EprSession& s) {
    return BuildCaptureRecord(EprStored(s));
}

}  // namespace tq::testing
