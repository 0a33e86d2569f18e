#include "sim/pd_messages.h"

#include <algorithm>
#include <utility>

#include "pd/pd_header.h"

namespace tq::sim {
namespace {

uint32_t Field(int value, int lowBit, int width) {
    const uint32_t mask = (width >= 32) ? 0xFFFFFFFFu : ((1u << width) - 1u);
    return (static_cast<uint32_t>(value) & mask) << lowBit;
}

}  // namespace

uint16_t MakeHeader(Sender from, int type, int objectCount, uint8_t messageId) {
    uint32_t header =
        Field(type, 0, 5) | Field(kRevision30, 6, 2) | Field(messageId, 9, 3) | Field(objectCount, 12, 3);
    switch (from) {
        case Sender::Source:  // power role Source, data role DFP
            header |= Field(1, 8, 1) | Field(1, 5, 1);
            break;
        case Sender::Sink:  // power role Sink, data role UFP
            break;
        case Sender::CablePlug:
            header |= Field(1, 8, 1);
            break;
    }
    return static_cast<uint16_t>(header);
}

EncodedMessage MakeMessage(Sender from, int32_t sopKind, int type, uint8_t messageId,
                           std::vector<uint32_t> objects) {
    EncodedMessage m;
    m.SopKind = sopKind;
    m.Header = MakeHeader(from, type, static_cast<int>(objects.size()), messageId);
    m.Objects = std::move(objects);
    return m;
}

EncodedMessage GoodCrcFor(const EncodedMessage& m, Sender receiver) {
    const auto messageId = static_cast<uint8_t>(ReadPdHeader(m.Header, m.SopKind).MessageId);
    return MakeMessage(receiver, m.SopKind, kGoodCrc, messageId);
}

uint32_t FixedPdo(int millivolts, int milliamps, bool firstObjectFlags) {
    uint32_t pdo = Field(millivolts / 50, 10, 10) | Field(milliamps / 10, 0, 10);
    // A wall charger: unconstrained power, stated on the first object only.
    if (firstObjectFlags) pdo |= Field(1, 27, 1);
    return pdo;
}

uint32_t PpsApdo(int minMillivolts, int maxMillivolts, int milliamps) {
    return Field(3, 30, 2) | Field(maxMillivolts / 100, 17, 8) | Field(minMillivolts / 100, 8, 8) |
           Field(milliamps / 50, 0, 7);
}

uint32_t FixedRdo(int objectPosition, int operatingMilliamps) {
    const int units = std::clamp(operatingMilliamps / 10, 0, 0x3FF);
    // No USB suspend: the instrument draws its own supply from the port.
    return Field(objectPosition, 28, 3) | Field(1, 24, 1) | Field(units, 10, 10) | Field(units, 0, 10);
}

uint32_t PpsRdo(int objectPosition, int outputMillivolts, int operatingMilliamps) {
    const int volts = std::clamp(outputMillivolts / 20, 0, 0x7FF);
    const int amps = std::clamp(operatingMilliamps / 50, 0, 0x7F);
    return Field(objectPosition, 28, 3) | Field(1, 24, 1) | Field(volts, 9, 11) | Field(amps, 0, 7);
}

uint32_t DiscoverIdentityVdmHeader(bool acknowledge) {
    constexpr int kPdSid = 0xFF00;
    constexpr int kDiscoverIdentity = 1;
    return Field(kPdSid, 16, 16) | Field(1, 15, 1) /* structured */ | Field(1, 13, 2) /* version 2.0 */ |
           Field(acknowledge ? 1 : 0, 6, 2) | Field(kDiscoverIdentity, 0, 5);
}

CableIdentity BenchCableIdentity() {
    constexpr int kVendorId = 0x3A5B;
    constexpr int kPassiveCable = 3;  // SOP' product type
    CableIdentity id;
    id.IdHeaderVdo = Field(kPassiveCable, 27, 3) | Field(kVendorId, 0, 16);
    id.CertStatVdo = 0x00001B2C;                                   // test ID
    id.ProductVdo = Field(0x0C51, 16, 16) | Field(0x0100, 0, 16);  // product 0x0C51, bcdDevice 1.00
    id.CableVdo = Field(1, 28, 4)                                  // hardware version 1
                  | Field(2, 24, 4)                                // firmware version 2
                  | Field(2, 18, 2)                                // USB Type-C to Type-C
                  | Field(1, 13, 4)                                // latency below 10 ns (about 1 m)
                  | Field(0, 11, 2)                                // VCONN not required
                  | Field(0, 9, 2)                                 // 20 V maximum
                  | Field(2, 5, 2)                                 // 5 A
                  | Field(2, 0, 3);                                // USB 3.2 Gen 2
    return id;
}

}  // namespace tq::sim
