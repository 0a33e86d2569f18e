/*
 * Writes decoded captures as a pcapng byte stream: a section header block, one interface
 * description block per capture, then one enhanced packet block per message, reset or damaged
 * frame. Each packet's data starts with an 8-byte pseudo-header from PseudoHeader. A message adds
 * its header, data objects and CRC as sent; a damaged frame adds what was read of it. Every
 * integer is written little-endian through Put16 and Put32. CapturesPcapng sorts captures by
 * CaptureEpochTicks, writes the head with PcapngHead, then each capture's packets with
 * PcapngPackets, the interface number being the capture's position in that order.
 */
#include "interchange/pcapng_export.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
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

// Pads with zero bytes to a multiple of four, counted from the start of out, so alignment holds
// only because every body here starts empty and its fixed fields are whole words.
void Pad4(std::string& out) {
    while (out.size() % 4 != 0) out += '\0';
}

// An option is its code, the value's length before padding, the value, then zero padding: a 5-byte
// value takes 4 + 5 + 3 = 12 bytes.
void PutOption(std::string& out, uint16_t code, std::string_view value) {
    Put16(out, code);
    Put16(out, static_cast<uint16_t>(value.size()));
    out += value;
    Pad4(out);
}

// Writes a block: type, length, body, length again. body must be a multiple of four bytes long.
void PutBlock(std::string& out, uint32_t type, std::string_view body) {
    // The 12 covers type, length and trailing length at four bytes each, so the length counts the
    // whole block.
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
    // A 32-bit zero writes the end-of-options code and its zero length in one step.
    Put32(body, kOptionEnd);
    return body;
}

// Snapshot length 0 puts no limit on packet size. The name option is always written; the
// description only when the capture has a name.
std::string InterfaceDescription(const TStoredCaptureHeader& header, std::string_view label) {
    std::string body;
    Put16(body, kLinkTypeUser0);
    Put16(body, 0);
    Put32(body, 0);  // no snapshot length limit
    PutOption(body, kIfName, InterfaceName(header, label));
    const std::string name = NameUtf8(header);
    if (!name.empty()) PutOption(body, kIfDescription, name);
    // The option value is the constant's single byte read through its address; its length is 1 and
    // Pad4 adds three zeros.
    PutOption(body, kIfTimeResolution,
              std::string_view(reinterpret_cast<const char*>(&kTenthsOfMicroseconds), 1));
    Put32(body, kOptionEnd);
    return body;
}

// Body: interface id, the 64-bit timestamp high word first, captured and original length both the
// full size, the data, then padding. A negative timestamp is clamped to 0 because the field is
// unsigned.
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

// The message without CRC as sent on the line, low byte first: header 0x1161 and one object
// 0x2001912C give 61 11 2C 91 01 20.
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
    // Out-of-range fields give 0, the same value as no date, which InterfaceName takes as a cue to
    // leave the time out. The day is checked only against 31, and mktime normalises a date such as
    // April 31 into the next month.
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
    // mktime returns -1 on failure, and any time before the epoch in this zone is also treated as
    // no date.
    if (seconds < 0) return 0;
    // tm has no fraction of a second, so hundredths are added apart from it: 12 hundredths add
    // 1,200,000 ticks.
    return static_cast<int64_t>(seconds) * kTicksPerSecond +
           int64_t{header.Hundredths} * (kTicksPerSecond / 100);
}

uint32_t SentCrc(const TCaptureRecord& record, const TPdPacket& packet) {
    // The decoder closes a message with its CRC word, the last word that starts before the packet ends.
    const std::vector<TWaveSegment>& words = record.DecodeLists.Words;
    // With words sorted by start tick, this finds the first word starting at or after the packet's
    // end, so the word before it is the last one starting before the end.
    auto after =
        std::lower_bound(words.begin(), words.end(), packet.EndTick,
                         [](const TWaveSegment& word, int32_t tick) { return word.StartTick < tick; });
    if (after != words.begin()) {
        const TWaveSegment& crc = *(after - 1);
        // That word counts only when it starts after the packet's start; otherwise it belongs to
        // earlier traffic and the CRC is computed instead.
        if (crc.StartTick > packet.StartTick) return static_cast<uint32_t>(crc.Value);
    }
    const std::vector<uint8_t> bytes = MessageBytes(packet);
    return PdCrc32(bytes);
}

// Walks packets and analysis.Packets side by side, taking them as the same packets by index. Only
// a Request step whose offer is known gets 1 + the kind pointed at; every other packet, and any
// packet beyond the analysis's list, keeps 0.
std::vector<uint8_t> PointedKinds(const TCaptureRecord& record) {
    const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
    std::vector<uint8_t> kinds(packets.size(), 0);
    const TCaptureAnalysis& analysis = record.Analysis;
    for (size_t i = 0; i < packets.size() && i < analysis.Packets.size(); ++i) {
        if (analysis.Packets[i].Step != TNegotiationStep::Request) continue;
        const TRequestReading reading = analysis.ReadRequestAt(packets[i], static_cast<int>(i));
        if (reading.OfferKnown) kinds[i] = static_cast<uint8_t>(static_cast<int>(reading.PointedAt) + 1);
    }
    return kinds;
}

namespace {

// The pseudo-header of anything sent on the line between startTick and endTick: a message, a reset
// or a damaged frame. flags: what the caller knows beyond the CC line and the VBUS sample.
std::array<uint8_t, kPdPseudoHeaderSize> PseudoHeader(const TCaptureRecord& record, int32_t sopKind,
                                                      uint8_t flags, int32_t startTick, int32_t endTick,
                                                      uint8_t pointsAt) {
    // CcLine 1 means CC2, as it does in InterfaceName.
    if (record.Header.CcLine == 1) flags |= kPdFlagCc2;
    uint16_t vbus = 0;
    const int32_t sample = startTick / kTicksPerVbusSample;
    if (startTick >= 0 && sample < record.VbusCount()) {
        vbus = record.VbusSamples[static_cast<size_t>(sample)];
        flags |= kPdFlagVbus;
    }
    // Length in ticks is clamped to 0..65535: an end before the start gives 0, and a 70000-tick
    // packet gives 65535.
    const auto length = static_cast<uint16_t>(std::clamp<int64_t>(int64_t{endTick} - startTick, 0, 65535));
    return {kPdPseudoHeaderVersion,
            static_cast<uint8_t>(sopKind),
            flags,
            pointsAt,
            static_cast<uint8_t>(vbus),
            static_cast<uint8_t>(vbus >> 8),
            static_cast<uint8_t>(length),
            static_cast<uint8_t>(length >> 8)};
}

}  // namespace

std::array<uint8_t, kPdPseudoHeaderSize> PdPseudoHeader(const TCaptureRecord& record, const TPdPacket& packet,
                                                        uint8_t pointsAt) {
    uint8_t flags = 0;
    if (packet.Recovered) flags |= kPdFlagRecovered;
    // When the capture holds no CRC word, SentCrc computes the same value from the same bytes, so
    // such a packet always gets the CRC-ok flag; a reset never does.
    if (!packet.IsReset() && SentCrc(record, packet) == PdCrc32(MessageBytes(packet))) flags |= kPdFlagCrcOk;
    return PseudoHeader(record, packet.SopKind, flags, packet.StartTick, packet.EndTick, pointsAt);
}

// Symbols are clamped to 16 bits and words to one byte (300 words give 255). A stop missing from
// kPdDamagedStops leaves code 0. The packet is 12 bytes long, or 14 when the header was read.
std::string DamagedFrameBytes(const TCaptureRecord& record, const TDamagedFrame& frame) {
    const std::array<uint8_t, kPdPseudoHeaderSize> pseudo =
        PseudoHeader(record, frame.SopKind, kPdFlagDamaged, frame.StartTick, frame.EndTick, 0);
    std::string bytes(pseudo.begin(), pseudo.end());
    const auto symbols = static_cast<uint16_t>(std::clamp(frame.Symbols, 0, 65535));
    bytes += static_cast<char>(symbols & 0xFF);
    bytes += static_cast<char>(symbols >> 8);
    bytes += static_cast<char>(std::clamp(frame.Words, 0, 255));
    uint8_t stop = 0;
    for (const TPdDamagedStop& known : kPdDamagedStops)
        if (known.Stop == frame.Stop) stop = known.Code;
    bytes += static_cast<char>(stop);
    if (frame.HasHeader) {
        bytes += static_cast<char>(frame.Header & 0xFF);
        bytes += static_cast<char>(frame.Header >> 8);
    }
    return bytes;
}

// A reset is the 8-byte pseudo-header alone. A message adds 2 header bytes, 4 per object and a
// 4-byte CRC: 8 + 2 + 4 + 4 = 18 bytes for one object.
std::string PdPacketBytes(const TCaptureRecord& record, const TPdPacket& packet, uint8_t pointsAt) {
    const std::array<uint8_t, kPdPseudoHeaderSize> pseudo = PdPseudoHeader(record, packet, pointsAt);
    std::string bytes(pseudo.begin(), pseudo.end());
    if (packet.IsReset()) return bytes;
    for (uint8_t byte : MessageBytes(packet)) bytes += static_cast<char>(byte);
    Put32(bytes, SentCrc(record, packet));
    return bytes;
}

std::string InterfaceName(const TStoredCaptureHeader& h, std::string_view label) {
    std::string name = label.empty() ? std::string() : std::string(label) + " ";
    name += h.CcLine == 1 ? "CC2" : "CC1";
    // The date is appended only when CaptureEpochTicks accepts the header; otherwise the name is
    // the label and CC line alone, such as "CC1" with no label.
    if (CaptureEpochTicks(h) == 0) return name;
    char when[40];
    std::snprintf(when, sizeof when, " %04d-%02d-%02d %02d:%02d:%02d.%02d", int{h.Year}, int{h.Month},
                  int{h.Day}, int{h.Hour}, int{h.Minute}, int{h.Second}, int{h.Hundredths});
    return name + when;
}

std::string InterfaceName(const TCaptureRecord& record, std::string_view label) {
    return InterfaceName(record.Header, label);
}

// Returns indices into headers. stable_sort keeps the given order among equal times, and headers
// without a valid date (0) sort first.
std::vector<size_t> PcapngTimeOrder(std::span<const TStoredCaptureHeader* const> headers) {
    std::vector<size_t> order(headers.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&headers](size_t a, size_t b) {
        return CaptureEpochTicks(*headers[a]) < CaptureEpochTicks(*headers[b]);
    });
    return order;
}

std::string PcapngHead(std::span<const TStoredCaptureHeader* const> headers,
                       std::span<const std::string> labels) {
    std::string out;
    PutBlock(out, kSectionHeaderBlock, SectionHeader());
    for (size_t i = 0; i < headers.size(); ++i) {
        // Labels are used only when there is exactly one per header; any other count gives every
        // interface an empty label.
        const std::string_view label = labels.size() == headers.size() ? std::string_view(labels[i]) : "";
        PutBlock(out, kInterfaceBlock, InterfaceDescription(*headers[i], label));
    }
    return out;
}

// Each timestamp is the capture's epoch ticks plus the start tick, so a capture without a valid
// date counts its ticks from 1970. The interface number must be the position of this capture's
// block in the head. Damaged frames are merged in by start tick, each one that starts before a
// packet going first and the rest at the end.
std::string PcapngPackets(const TCaptureRecord& record, uint32_t interface) {
    std::string out;
    const std::vector<TPdPacket>& packets = record.DecodeLists.Packets;
    const std::vector<TDamagedFrame>& damaged = record.DecodeLists.Damaged;
    out.reserve(packets.size() * 72 + damaged.size() * 40);
    const int64_t start = CaptureEpochTicks(record.Header);
    const std::vector<uint8_t> kinds = PointedKinds(record);
    // The damaged frames go in between the packets, in capture order.
    size_t nextDamaged = 0;
    auto putDamagedBefore = [&](int64_t tick) {
        for (; nextDamaged < damaged.size() && damaged[nextDamaged].StartTick < tick; ++nextDamaged) {
            PutPacket(out, interface, start + damaged[nextDamaged].StartTick,
                      DamagedFrameBytes(record, damaged[nextDamaged]));
        }
    };
    for (size_t k = 0; k < packets.size(); ++k) {
        putDamagedBefore(packets[k].StartTick);
        PutPacket(out, interface, start + packets[k].StartTick, PdPacketBytes(record, packets[k], kinds[k]));
    }
    putDamagedBefore(INT64_MAX);
    return out;
}

std::string CapturesPcapng(std::span<const TCaptureRecord* const> given,
                           std::span<const std::string> labels) {
    // Earliest capture first: the slots hold the newest first, and a reader expects time to run on.
    std::vector<const TStoredCaptureHeader*> givenHeaders;
    for (const TCaptureRecord* record : given) givenHeaders.push_back(&record->Header);
    std::vector<const TStoredCaptureHeader*> headers;
    std::vector<std::string> orderedLabels;
    const std::vector<size_t> order = PcapngTimeOrder(givenHeaders);
    for (size_t i : order) {
        headers.push_back(givenHeaders[i]);
        // Labels follow their records into time order; a count that doesn't match leaves
        // orderedLabels empty, which PcapngHead then ignores.
        if (labels.size() == given.size()) orderedLabels.push_back(labels[i]);
    }
    std::string out = PcapngHead(headers, orderedLabels);
    // Interface i is the i-th capture in time order, matching the i-th interface block written by
    // PcapngHead.
    for (size_t i = 0; i < order.size(); ++i)
        out += PcapngPackets(*given[order[i]], static_cast<uint32_t>(i));
    return out;
}

std::string CapturePcapng(const TCaptureRecord& record) {
    const TCaptureRecord* records[] = {&record};
    return CapturesPcapng(records);
}

}  // namespace tq
