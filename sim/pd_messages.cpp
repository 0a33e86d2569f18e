#include "sim/pd_messages.h"

#include <algorithm>
#include <span>
#include <utility>

#include "pd/decode_lists.h"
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
        case Sender::PortToCable:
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

int ChunkCount(size_t size) {
    return size == 0 ? 1 : static_cast<int>((size + kMaxChunkBytes - 1) / kMaxChunkBytes);
}

std::vector<uint8_t> ObjectBytes(const std::vector<uint32_t>& objects) {
    std::vector<uint8_t> bytes;
    for (uint32_t o : objects)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(o >> (8 * i)));
    return bytes;
}

namespace {

// The extended header and the bytes after it, packed into objects; the last one zero-padded.
EncodedMessage ExtendedMessage(Sender from, int type, uint8_t messageId, uint16_t extendedHeader,
                               std::span<const uint8_t> bytes) {
    std::vector<uint8_t> all = {static_cast<uint8_t>(extendedHeader),
                                static_cast<uint8_t>(extendedHeader >> 8)};
    all.insert(all.end(), bytes.begin(), bytes.end());
    while (all.size() % 4 != 0) all.push_back(0);
    std::vector<uint32_t> objects;
    for (size_t i = 0; i < all.size(); i += 4) {
        objects.push_back(static_cast<uint32_t>(all[i]) | static_cast<uint32_t>(all[i + 1]) << 8 |
                          static_cast<uint32_t>(all[i + 2]) << 16 | static_cast<uint32_t>(all[i + 3]) << 24);
    }
    EncodedMessage m = MakeMessage(from, kSop, type, messageId, std::move(objects));
    m.Header = static_cast<uint16_t>(m.Header | Field(1, 15, 1));
    return m;
}

}  // namespace

EncodedMessage MakeExtendedChunk(Sender from, int type, uint8_t messageId, const std::vector<uint8_t>& data,
                                 int chunkNumber) {
    const size_t at = std::min(data.size(), static_cast<size_t>(chunkNumber) * kMaxChunkBytes);
    const size_t size = std::min(kMaxChunkBytes, data.size() - at);
    const auto header = static_cast<uint16_t>(Field(1, 15, 1) | Field(chunkNumber, 11, 4) |
                                              Field(static_cast<int>(data.size()), 0, 9));
    return ExtendedMessage(from, type, messageId, header, std::span(data).subspan(at, size));
}

EncodedMessage MakeChunkRequest(Sender from, int type, uint8_t messageId, int chunkNumber) {
    const auto header = static_cast<uint16_t>(Field(1, 15, 1) | Field(chunkNumber, 11, 4) | Field(1, 10, 1));
    return ExtendedMessage(from, type, messageId, header, {});
}

EncodedMessage GoodCrcFor(const EncodedMessage& m, Sender receiver) {
    const auto messageId = static_cast<uint8_t>(ReadPdHeader(m.Header, m.SopKind).MessageId);
    return MakeMessage(receiver, m.SopKind, kGoodCrc, messageId);
}

uint32_t FixedPdo(int millivolts, int milliamps, bool firstObjectFlags, bool eprCapable) {
    uint32_t pdo = Field(millivolts / 50, 10, 10) | Field(milliamps / 10, 0, 10);
    // A wall charger: unconstrained power, stated on the first object only.
    if (firstObjectFlags) pdo |= Field(1, 27, 1) | Field(eprCapable ? 1 : 0, 23, 1);
    return pdo;
}

uint32_t PpsApdo(int minMillivolts, int maxMillivolts, int milliamps) {
    return Field(3, 30, 2) | Field(maxMillivolts / 100, 17, 8) | Field(minMillivolts / 100, 8, 8) |
           Field(milliamps / 50, 0, 7);
}

uint32_t SprAvsApdo(int milliamps15V, int milliamps20V) {
    return Field(3, 30, 2) | Field(2, 28, 2) | Field(milliamps15V / 10, 10, 10) |
           Field(milliamps20V / 10, 0, 10);
}

uint32_t EprAvsApdo(int minMillivolts, int maxMillivolts, int watts) {
    return Field(3, 30, 2) | Field(1, 28, 2) | Field(maxMillivolts / 100, 17, 9) |
           Field(minMillivolts / 100, 8, 8) | Field(watts, 0, 8);
}

namespace {

// What every request of the instrument carries: its position, no USB suspend (the instrument draws
// its own supply from the port), and EPR mode capable when it is.
uint32_t RdoCommon(int objectPosition, bool eprCapable) {
    return Field(objectPosition, 28, 4) | Field(1, 24, 1) | Field(eprCapable ? 1 : 0, 22, 1);
}

}  // namespace

uint32_t FixedRdo(int objectPosition, int operatingMilliamps, bool eprCapable) {
    const int units = std::clamp(operatingMilliamps / 10, 0, 0x3FF);
    return RdoCommon(objectPosition, eprCapable) | Field(units, 10, 10) | Field(units, 0, 10);
}

uint32_t PpsRdo(int objectPosition, int outputMillivolts, int operatingMilliamps, bool eprCapable) {
    const int volts = std::clamp(outputMillivolts / 20, 0, 0xFFF);
    const int amps = std::clamp(operatingMilliamps / 50, 0, 0x7F);
    return RdoCommon(objectPosition, eprCapable) | Field(volts, 9, 12) | Field(amps, 0, 7);
}

uint32_t AvsRdo(int objectPosition, int outputMillivolts, int operatingMilliamps, bool eprCapable) {
    const int units = std::clamp(outputMillivolts / 100 * 4, 0, 0xFFF);  // 25 mV units, 100 mV steps
    const int amps = std::clamp(operatingMilliamps / 50, 0, 0x7F);
    return RdoCommon(objectPosition, eprCapable) | Field(units, 9, 12) | Field(amps, 0, 7);
}

uint32_t EprModeDo(EprModeAction action, int data) {
    return Field(static_cast<int>(action), 24, 8) | Field(data, 16, 8);
}

std::vector<uint8_t> ExtendedControlData(int type) {
    return {static_cast<uint8_t>(type), 0};
}

RequestFields ReadRequest(uint32_t rdo) {
    auto bits = [rdo](int low, int width) { return static_cast<int>((rdo >> low) & ((1u << width) - 1u)); };
    RequestFields f;
    f.Position = bits(28, 4);
    f.FixedOperatingMa = bits(10, 10) * 10;
    f.FixedMaxMa = bits(0, 10) * 10;
    f.ProgrammableMa = bits(0, 7) * 50;
    f.PpsMv = bits(9, 12) * 20;
    f.AvsMv = bits(9, 12) * 25;
    f.EprCapable = bits(22, 1) != 0;
    return f;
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

CableIdentity EprCableIdentity() {
    CableIdentity id = BenchCableIdentity();
    id.ProductVdo = Field(0x0E40, 16, 16) | Field(0x0100, 0, 16);  // product 0x0E40, bcdDevice 1.00
    id.CableVdo = Field(1, 28, 4)                                  // hardware version 1
                  | Field(3, 24, 4)                                // firmware version 3
                  | Field(2, 18, 2)                                // USB Type-C to Type-C
                  | Field(1, 17, 1)                                // EPR mode capable
                  | Field(2, 13, 4)                                // latency 10..20 ns (about 2 m)
                  | Field(0, 11, 2)                                // VCONN not required
                  | Field(3, 9, 2)                                 // 50 V maximum
                  | Field(2, 5, 2)                                 // 5 A
                  | Field(0, 0, 3);                                // USB 2.0 only
    return id;
}

}  // namespace tq::sim
