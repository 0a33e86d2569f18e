#pragma once
// Packets and capture records for the panel tests: messages described by the catalogue, resets,
// records built from packets, and the real captures of the repository.
#include <QString>

#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "capture/capture_record.h"
#include "files/capture_file.h"
#include "pd/message_catalogue.h"

namespace tq::testing {

inline TPdPacket Message(int32_t start, int32_t end, uint16_t header,
                         std::initializer_list<uint32_t> objects = {}) {
    TPdPacket packet;
    packet.StartTick = start;
    packet.EndTick = end;
    packet.SopName = "SOP";
    packet.SetHeader(header);
    size_t i = 0;
    for (uint32_t object : objects) packet.Objects[i++] = object;
    DescribeMessage(packet);
    return packet;
}

inline TPdPacket HardReset(int32_t start, int32_t end) {
    TPdPacket packet;
    packet.StartTick = start;
    packet.EndTick = end;
    packet.SopKind = kHardReset;
    packet.TypeName = "Hard Reset";
    packet.Description = "硬复位";
    return packet;
}

inline TCaptureRecord RecordOf(std::vector<TPdPacket> packets, std::vector<uint16_t> vbus = {}) {
    TCaptureRecord record;
    record.DecodeLists.Packets = std::move(packets);
    record.VbusSamples = std::move(vbus);
    return record;
}

inline std::string CapturePath(const std::string& name) {
    return std::string(TQ740_SOURCE_DIR) + "/captures/" + name + ".pdw";
}

// A real capture of the repository as stored.
inline TStoredCapture LoadCapture(const std::string& name) {
    return ReadCaptureFile(CapturePath(name)).Capture;
}

// Header values of common messages (revision 2.0, message ID 0).
inline constexpr uint16_t kGoodCrcFromSource = 0x0141;
inline constexpr uint16_t kGoodCrcFromSink = 0x0041;
inline uint16_t DataHeader(int type, int objects, bool fromSource) {
    return static_cast<uint16_t>(objects << 12 | (fromSource ? 0x0100 : 0) | 0x0040 | type);
}

// Source Capabilities: fixed 5 V / 3 A, fixed 9 V / 3 A, battery, PPS 3.3-21 V / 3 A.
inline constexpr uint32_t kFixed5V3A = 0x0801912C;
inline constexpr uint32_t kFixed9V3A = 0x0002D12C;
inline constexpr uint32_t kBattery = 0x59019064;  // 5-20 V, 25 W
inline constexpr uint32_t kPps3v3To21V3A = 0xC1A4213C;

}  // namespace tq::testing

// Readable QString values in test failures (found by argument-dependent lookup).
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
