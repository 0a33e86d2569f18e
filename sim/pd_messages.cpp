/*
 * Builds the raw PD messages the virtual bench sends. Each header or object starts as a zero word
 * and has its fields written in one at a time by Word. MakeMessage pairs a header with its objects
 * and takes the object count from those objects. ExtendedMessage packs a two-byte extended header
 * and payload bytes into little-endian objects, then sets the extended bit. MakeExtendedChunk cuts
 * a payload into kMaxChunkBytes pieces, and ChunkCount tells a sender how many chunks to send.
 */
#include "sim/pd_messages.h"

#include <algorithm>
#include <initializer_list>
#include <span>
#include <utility>

#include "pd/decode_lists.h"
#include "pd/pd_header.h"
#include "pd/power_objects.h"

namespace tq::sim {
namespace {

using namespace pdf;

// One field of a word being built: a count of the field, or a value in thousandths of its unit.
struct FieldCount {
    const TPdBits& Field;
    int64_t Count;
};
struct FieldMilli {
    const TPdBits& Field;
    int64_t Milli;
};

// Counts are written first and scaled values second, into a word that starts at zero, so any field
// not named stays zero.
uint32_t Word(std::initializer_list<FieldCount> fields, std::initializer_list<FieldMilli> scaled = {}) {
    uint32_t word = 0;
    for (const FieldCount& f : fields) word = PdWordWith(f.Field, word, static_cast<uint32_t>(f.Count));
    for (const FieldMilli& f : scaled) word = PdWordWithMilli(f.Field, word, f.Milli);
    return word;
}

}  // namespace

uint16_t MakeHeader(Sender from, int type, int objectCount, uint8_t messageId) {
    // The role bits start at zero, which is what a Sink (UFP) and a port talking to the cable
    // send; only Source and CablePlug set further bits below.
    uint32_t header = Word({{kHeaderMessageType, type},
                            {kHeaderRevision, kRevision30},
                            {kHeaderMessageId, messageId},
                            {kHeaderObjectCount, objectCount}});
    switch (from) {
        case Sender::Source:  // power role Source, data role DFP
            header = Word({{kHeaderPowerRole, 1}, {kHeaderDataRole, 1}}) | header;
            break;
        case Sender::Sink:  // power role Sink, data role UFP
            break;
        case Sender::CablePlug:
            header = PdWordWith(kHeaderCablePlug, header, 1);
            break;
        case Sender::PortToCable:
            break;
    }
    // Only the low 16 bits are kept, the width of a PD message header.
    return static_cast<uint16_t>(header);
}

EncodedMessage MakeMessage(Sender from, int32_t sopKind, int type, uint8_t messageId,
                           std::vector<uint32_t> objects) {
    EncodedMessage m;
    m.SopKind = sopKind;
    // The count is read before the objects are moved in, because the move empties objects; a
    // control message gets a count of zero.
    m.Header = MakeHeader(from, type, static_cast<int>(objects.size()), messageId);
    m.Objects = std::move(objects);
    return m;
}

int ChunkCount(size_t size) {
    // Rounds up to whole chunks, and an empty message still takes one chunk: with 26-byte chunks,
    // 0 bytes give 1, 26 give 1, 27 give 2 and 60 give 3.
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
        // Each group of four bytes is read back little-endian, the reverse of ObjectBytes.
        objects.push_back(static_cast<uint32_t>(all[i]) | static_cast<uint32_t>(all[i + 1]) << 8 |
                          static_cast<uint32_t>(all[i + 2]) << 16 | static_cast<uint32_t>(all[i + 3]) << 24);
    }
    EncodedMessage m = MakeMessage(from, kSop, type, messageId, std::move(objects));
    // MakeHeader has no parameter for the extended bit, so it is set afterwards; the object count
    // MakeMessage wrote is kept.
    m.Header = static_cast<uint16_t>(PdWordWith(kHeaderExtended, m.Header, 1));
    return m;
}

}  // namespace

EncodedMessage MakeExtendedChunk(Sender from, int type, uint8_t messageId, const std::vector<uint8_t>& data,
                                 int chunkNumber) {
    // The start is clamped to the data, so a chunk number past the end gives an empty chunk. For
    // 60 bytes, chunk 2 starts at 52 and takes min(26, 8) = 8 bytes.
    const size_t at = std::min(data.size(), static_cast<size_t>(chunkNumber) * kMaxChunkBytes);
    const size_t size = std::min(kMaxChunkBytes, data.size() - at);
    // The data size is that of the whole message, so it is the same in every chunk.
    const auto header = static_cast<uint16_t>(Word({{kExtChunked, 1},
                                                    {kExtChunkNumber, chunkNumber},
                                                    {kExtDataSize, static_cast<int64_t>(data.size())}}));
    return ExtendedMessage(from, type, messageId, header, std::span(data).subspan(at, size));
}

EncodedMessage MakeChunkRequest(Sender from, int type, uint8_t messageId, int chunkNumber) {
    // A chunk request names the chunk it wants and carries no data, so its only object is the
    // padded extended header.
    const auto header = static_cast<uint16_t>(
        Word({{kExtChunked, 1}, {kExtChunkNumber, chunkNumber}, {kExtRequestChunk, 1}}));
    return ExtendedMessage(from, type, messageId, header, {});
}

EncodedMessage GoodCrcFor(const EncodedMessage& m, Sender receiver) {
    // The MessageID is read from m's header on m's own SOP and echoed back, while the roles are
    // the receiver's.
    const auto messageId = static_cast<uint8_t>(ReadPdHeader(m.Header, m.SopKind).MessageId);
    return MakeMessage(receiver, m.SopKind, kGoodCrc, messageId);
}

uint32_t FixedPdo(int millivolts, int milliamps, bool firstObjectFlags, bool eprCapable) {
    // Millivolts and milliamps are thousandths of volts and amps, so they go straight into the
    // scaled fields.
    const uint32_t pdo = Word({}, {{kFixedVoltage, millivolts}, {kFixedMaxCurrent, milliamps}});
    // A wall charger: unconstrained power, stated on the first object only.
    if (!firstObjectFlags) return pdo;
    return pdo | Word({{kFixedUnconstrained, 1}, {kFixedEprCapable, eprCapable ? 1 : 0}});
}

uint32_t PpsApdo(int minMillivolts, int maxMillivolts, int milliamps) {
    return PdoOfType(TPdoType::SprPps) | Word({}, {{kPpsMaxVoltage, maxMillivolts},
                                                   {kPpsMinVoltage, minMillivolts},
                                                   {kPpsMaxCurrent, milliamps}});
}

uint32_t SprAvsApdo(int milliamps15V, int milliamps20V) {
    return PdoOfType(TPdoType::SprAvs) |
           Word({}, {{kSprAvsMaxCurrent15, milliamps15V}, {kSprAvsMaxCurrent20, milliamps20V}});
}

uint32_t EprAvsApdo(int minMillivolts, int maxMillivolts, int watts) {
    return PdoOfType(TPdoType::EprAvs) | Word({}, {{kEprAvsMaxVoltage, maxMillivolts},
                                                   {kEprAvsMinVoltage, minMillivolts},
                                                   {kEprAvsPdp, watts * 1000}});
}

namespace {

// What every request of the instrument carries: its position, no USB suspend (the instrument draws
// its own supply from the port), and EPR mode capable when it is.
uint32_t RdoCommon(int objectPosition, bool eprCapable) {
    return Word(
        {{kRdoPosition, objectPosition}, {kRdoNoUsbSuspend, 1}, {kRdoEprCapable, eprCapable ? 1 : 0}});
}

}  // namespace

uint32_t FixedRdo(int objectPosition, int operatingMilliamps, bool eprCapable) {
    // Operating and maximum current take the same value, so a fixed request never claims more than
    // it draws.
    return RdoCommon(objectPosition, eprCapable) |
           Word({}, {{kRdoOperatingCurrent, operatingMilliamps}, {kRdoMaxCurrent, operatingMilliamps}});
}

uint32_t PpsRdo(int objectPosition, int outputMillivolts, int operatingMilliamps, bool eprCapable) {
    return RdoCommon(objectPosition, eprCapable) |
           Word({}, {{kRdoPpsVoltage, outputMillivolts}, {kRdoPpsCurrent, operatingMilliamps}});
}

uint32_t AvsRdo(int objectPosition, int outputMillivolts, int operatingMilliamps, bool eprCapable) {
    // Integer division truncates to a 100 mV step: 15050 mV is sent as 15000 mV, and 20099 mV as
    // 20000 mV.
    const int stepped = outputMillivolts / 100 * 100;  // 25 mV units, in 100 mV steps
    return RdoCommon(objectPosition, eprCapable) |
           Word({}, {{kRdoAvsVoltage, stepped}, {kRdoAvsCurrent, operatingMilliamps}});
}

uint32_t EprModeDo(EprModeAction action, int data) {
    return Word({{kEprModeAction, static_cast<int>(action)}, {kEprModeData, data}});
}

std::vector<uint8_t> ExtendedControlData(int type) {
    // Two bytes: the control type, then a zero data byte.
    return {static_cast<uint8_t>(type), 0};
}

uint32_t StructuredVdm(uint32_t svid, TVdmCommand command, TVdmCommandType type, int objectPosition) {
    // The header is built from zero, one field at a time; the object position defaults to zero for
    // commands that address no object.
    uint32_t h = PdWordWith(kVdmSvid, 0, svid);
    h = PdWordWith(kVdmType, h, 1);          // structured
    h = PdWordWith(kVdmVersionMajor, h, 1);  // version 2.x, minor 2.0
    h = PdWordWith(kVdmObjectPosition, h, static_cast<uint32_t>(objectPosition));
    h = PdWordWith(kVdmCommandType, h, static_cast<uint32_t>(type));
    return PdWordWith(kVdmCommand, h, static_cast<uint32_t>(command));
}

uint32_t DiscoverIdentityVdmHeader(bool acknowledge) {
    return StructuredVdm(kPdSid, TVdmCommand::DiscoverIdentity,
                         acknowledge ? TVdmCommandType::Ack : TVdmCommandType::Req);
}

CableIdentity BenchCableIdentity() {
    constexpr int kVendorId = 0x3A5B;
    constexpr int kPassiveCable = 3;  // SOP' product type
    CableIdentity id;
    id.IdHeaderVdo = Word({{kIdHeaderCableProductType, kPassiveCable}, {kIdHeaderCableVendorId, kVendorId}});
    id.CertStatVdo = 0x00001B2C;                                                // test ID
    id.ProductVdo = Word({{kProductId, 0x0C51}, {kProductBcdDevice, 0x0100}});  // bcdDevice 1.00
    id.CableVdo = Word({{kPassiveCableHwVersion, 1},
                        {kPassiveCableFirmwareVersion, 2},
                        {kPassiveCablePlugType, 2},     // USB Type-C to Type-C
                        {kPassiveCableLatency, 1},      // below 10 ns (about 1 m)
                        {kPassiveCableTermination, 0},  // VCONN not required
                        {kPassiveCableMaxVbus, 0},      // 20 V
                        {kPassiveCableCurrent, 2},      // 5 A
                        {kPassiveCableUsbSpeed, 2}});   // USB 3.2 Gen 2
    return id;
}

CableIdentity EprCableIdentity() {
    // Starts from the bench cable, so the ID header and CertStat VDO are shared and only the
    // product and cable VDOs differ.
    CableIdentity id = BenchCableIdentity();
    id.ProductVdo = Word({{kProductId, 0x0E40}, {kProductBcdDevice, 0x0100}});  // bcdDevice 1.00
    id.CableVdo = Word({{kPassiveCableHwVersion, 1},
                        {kPassiveCableFirmwareVersion, 3},
                        {kPassiveCablePlugType, 2},  // USB Type-C to Type-C
                        {kPassiveCableEprCapable, 1},
                        {kPassiveCableLatency, 2},      // 10..20 ns (about 2 m)
                        {kPassiveCableTermination, 0},  // VCONN not required
                        {kPassiveCableMaxVbus, 3},      // 50 V
                        {kPassiveCableCurrent, 2},      // 5 A
                        {kPassiveCableUsbSpeed, 0}});   // USB 2.0 only
    return id;
}

}  // namespace tq::sim
