#include "interchange/pcapng_export.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "capture/bmc_encoder.h"
#include "capture/capture_record.h"

#include "pd/contract_tracker.h"

namespace tq {

namespace {

constexpr uint32_t kSectionHeaderBlock = 0x0A0D0D0A;
constexpr uint32_t kInterfaceBlock = 0x00000001;
constexpr uint32_t kEnhancedPacketBlock = 0x00000006;
constexpr uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr uint16_t kOptionEnd = 0;
constexpr uint16_t kShbUserApplication = 4;
constexpr uint16_t kIfName = 2;
constexpr uint16_t kIfDescription = 3;
constexpr uint16_t kIfTimeResolution = 9;
constexpr uint8_t kTenthsOfMicroseconds = 7;  // 10^-7 s: one tick
constexpr int64_t kTicksPerSecond = 10'000'000;

void Put16(std::string& out, uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void Put32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void Pad4(std::string& out) {
    while (out.size() % 4 != 0) out += '\0';
}

void PutOption(std::string& out, uint16_t code, std::string_view value) {
    Put16(out, code);
    Put16(out, static_cast<uint16_t>(value.size()));
    out += value;
    Pad4(out);
}

// Writes a block: type, length, body, length again. body must be a multiple of four bytes long.
void PutBlock(std::string& out, uint32_t type, std::string_view body) {
    const auto length = static_cast<uint32_t>(body.size() + 12);
    Put32(out, type);
    Put32(out, length);
    out += body;
    Put32(out, length);
}

std::string SectionHeader() {
    std::string body;
    Put32(body, kByteOrderMagic);
    Put16(body, 1);  // version 1.0
    Put16(body, 0);
    Put32(body, 0xFFFFFFFF);  // section length not given
    Put32(body, 0xFFFFFFFF);
    PutOption(body, kShbUserApplication, "tq740");
    Put32(body, kOptionEnd);
    return body;
}

std::string InterfaceDescription(const TCaptureRecord& record) {
    std::string body;
    Put16(body, kLinkTypeUser0);
    Put16(body, 0);
    Put32(body, 0);  // no snapshot length limit
    PutOption(body, kIfName, record.Header.CcLine == 1 ? "CC2" : "CC1");
    const std::string name = NameUtf8(record.Header);
    if (!name.empty()) PutOption(body, kIfDescription, name);
    PutOption(body, kIfTimeResolution,
              std::string_view(reinterpret_cast<const char*>(&kTenthsOfMicroseconds), 1));
    Put32(body, kOptionEnd);
    return body;
}

void PutPacket(std::string& out, uint32_t interface, int64_t timestamp, const std::string& bytes) {
    std::string body;
    body.reserve(20 + bytes.size() + 4);
    Put32(body, interface);
    const auto stamp = static_cast<uint64_t>(std::max<int64_t>(timestamp, 0));
    Put32(body, static_cast<uint32_t>(stamp >> 32));
    Put32(body, static_cast<uint32_t>(stamp));
    Put32(body, static_cast<uint32_t>(bytes.size()));
    Put32(body, static_cast<uint32_t>(bytes.size()));
    body += bytes;
    Pad4(body);
    PutBlock(out, kEnhancedPacketBlock, body);
}

std::vector<uint8_t> MessageBytes(const TPdPacket& packet) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(packet.Header),
                                  static_cast<uint8_t>(packet.Header >> 8)};
    for (int k = 0; k < packet.ObjectCount(); ++k) {
        const uint32_t object = packet.Objects[static_cast<size_t>(k)];
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(object >> shift));
    }
    return bytes;
}

}  // namespace

int64_t CaptureEpochTicks(const TStoredCaptureHeader& header) {
    if (header.Year < 1970 || header.Year > 9999 || header.Month < 1 || header.Month > 12 || header.Day < 1 ||
        header.Day > 31 || header.Hour > 23 || header.Minute > 59 || header.Second > 60 ||
        header.Hundredths > 99) {
        return 0;
    }
    std::tm local{};
    local.tm_year = header.Year - 1900;
    local.tm_mon = header.Month - 1;
    local.tm_mday = header.Day;
    local.tm_hour = header.Hour;
    local.tm_min = header.Minute;
    local.tm_sec = header.Second;
    local.tm_isdst = -1;  // whatever the zone had on that day
    const std::time_t seconds = std::mktime(&local);
    if (seconds < 0) return 0;
    return static_cast<int64_t>(seconds) * kTicksPerSecond +
           int64_t{header.Hundredths} * (kTicksPerSecond / 100);
}

uint32_t SentCrc(const TCaptureRecord& record, const TPdPacket& packet) {
    // The decoder closes a message with its CRC word, the last word that starts before the packet ends.
    const std::vector<TWaveSegment>& words = record.DecodeLists.Words;
    auto after =
        std::lower_bound(words.begin(), words.end(), packet.EndTick,
                         [](const TWaveSegment& word, int32_t tick) { return word.StartTick < tick; });
    if (after != words.begin()) {
        const TWaveSegment& crc = *(after - 1);
        if (crc.StartTick > packet.StartTick) return static_cast<uint32_t>(crc.Value);
    }
    const std::vector<uint8_t> bytes = MessageBytes(packet);
    return PdCrc32(bytes);
}

std::vector<uint8_t> PointedKinds(const TCaptureRecord& record) {
    const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
    std::vector<uint8_t> kinds(packets.size(), 0);
    TNegotiation negotiation;
    for (size_t i = 0; i < packets.size(); ++i) {
        const TPdPacket& packet = packets[i];
        if (packet.IsReset()) {
            if (packet.SopKind == kHardReset) negotiation.HardReset();
            continue;
        }
        const bool request = packet.Is(TPdMessageType::Request) || packet.Is(TPdMessageType::EprRequest);
        if (negotiation.Take(packet, static_cast<int>(i)) == TNegotiationStep::Request && request &&
            negotiation.Pending() && negotiation.Pending()->OfferKnown) {
            kinds[i] = static_cast<uint8_t>(static_cast<int>(negotiation.Pending()->PointedAt) + 1);
        }
    }
    return kinds;
}

std::array<uint8_t, kPdPseudoHeaderSize> PdPseudoHeader(const TCaptureRecord& record, const TPdPacket& packet,
                                                        uint8_t pointsAt) {
    uint8_t flags = record.Header.CcLine == 1 ? kPdFlagCc2 : 0;
    if (packet.Recovered) flags |= kPdFlagRecovered;
    if (!packet.IsReset() && SentCrc(record, packet) == PdCrc32(MessageBytes(packet))) flags |= kPdFlagCrcOk;
    uint16_t vbus = 0;
    const int32_t sample = packet.StartTick / kTicksPerVbusSample;
    if (packet.StartTick >= 0 && sample < record.VbusCount()) {
        vbus = record.VbusSamples[static_cast<size_t>(sample)];
        flags |= kPdFlagVbus;
    }
    const auto length =
        static_cast<uint16_t>(std::clamp<int64_t>(int64_t{packet.EndTick} - packet.StartTick, 0, 65535));
    return {kPdPseudoHeaderVersion,
            static_cast<uint8_t>(packet.SopKind),
            flags,
            pointsAt,
            static_cast<uint8_t>(vbus),
            static_cast<uint8_t>(vbus >> 8),
            static_cast<uint8_t>(length),
            static_cast<uint8_t>(length >> 8)};
}

std::string DamagedFrameBytes(const TCaptureRecord& record, const TDamagedFrame& frame) {
    uint8_t flags = record.Header.CcLine == 1 ? kPdFlagCc2 : 0;
    uint16_t vbus = 0;
    const int32_t sample = frame.StartTick / kTicksPerVbusSample;
    if (frame.StartTick >= 0 && sample < record.VbusCount()) {
        vbus = record.VbusSamples[static_cast<size_t>(sample)];
        flags |= kPdFlagVbus;
    }
    const auto length =
        static_cast<uint16_t>(std::clamp<int64_t>(int64_t{frame.EndTick} - frame.StartTick, 0, 65535));
    std::string bytes = {static_cast<char>(kPdPseudoHeaderVersion),
                         static_cast<char>(frame.SopKind),
                         static_cast<char>(flags),
                         0,
                         static_cast<char>(vbus),
                         static_cast<char>(vbus >> 8),
                         static_cast<char>(length),
                         static_cast<char>(length >> 8)};
    if (frame.HasHeader) {
        bytes += static_cast<char>(frame.Header & 0xFF);
        bytes += static_cast<char>(frame.Header >> 8);
    }
    return bytes;
}

std::string PdPacketBytes(const TCaptureRecord& record, const TPdPacket& packet, uint8_t pointsAt) {
    const std::array<uint8_t, kPdPseudoHeaderSize> pseudo = PdPseudoHeader(record, packet, pointsAt);
    std::string bytes(pseudo.begin(), pseudo.end());
    if (packet.IsReset()) return bytes;
    for (uint8_t byte : MessageBytes(packet)) bytes += static_cast<char>(byte);
    Put32(bytes, SentCrc(record, packet));
    return bytes;
}

std::string CapturesPcapng(std::span<const TCaptureRecord* const> records) {
    std::string out;
    size_t packets = 0;
    for (const TCaptureRecord* record : records) packets += record->DecodeLists.Packets.size();
    out.reserve(64 + records.size() * 64 + packets * 72);
    PutBlock(out, kSectionHeaderBlock, SectionHeader());
    for (const TCaptureRecord* record : records)
        PutBlock(out, kInterfaceBlock, InterfaceDescription(*record));
    for (size_t i = 0; i < records.size(); ++i) {
        const TCaptureRecord& record = *records[i];
        const int64_t start = CaptureEpochTicks(record.Header);
        const std::vector<uint8_t> kinds = PointedKinds(record);
        const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
        const std::vector<TDamagedFrame>& damaged = record.DecodeLists.Damaged;
        size_t nextDamaged = 0;
        auto putDamagedBefore = [&](int64_t tick) {
            for (; nextDamaged < damaged.size() && damaged[nextDamaged].StartTick < tick; ++nextDamaged) {
                PutPacket(out, static_cast<uint32_t>(i), start + damaged[nextDamaged].StartTick,
                          DamagedFrameBytes(record, damaged[nextDamaged]));
            }
        };
        for (size_t k = 0; k < packets.size(); ++k) {
            putDamagedBefore(packets[k].StartTick);
            PutPacket(out, static_cast<uint32_t>(i), start + packets[k].StartTick,
                      PdPacketBytes(record, packets[k], kinds[k]));
        }
        putDamagedBefore(INT64_MAX);
    }
    return out;
}

std::string CapturePcapng(const TCaptureRecord& record) {
    const TCaptureRecord* records[] = {&record};
    return CapturesPcapng(records);
}

}  // namespace tq
