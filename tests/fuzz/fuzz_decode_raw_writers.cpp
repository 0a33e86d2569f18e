// The writers read back: arbitrary bytes as a capture's RawData, decoded; the capture is written
// as a sigrok session, a value change dump and a pcapng file, and each is read again. A recording
// gives back the same messages (and its single channel the same edges); the pcapng file is a chain
// of whole blocks holding exactly the packets the program writes for the capture's messages.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "capture/capture_record.h"
#include "interchange/pcapng_export.h"
#include "interchange/recording_export.h"
#include "interchange/recording_file.h"

namespace {

void Require(bool condition, const char* what = "") {
    if (condition) return;
    std::fprintf(stderr, "failed: %s\n", what);
    std::abort();
}

uint32_t Le32(const std::string& bytes, size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
                                 static_cast<uint8_t>(bytes[at + 2]) << 16 |
                                 static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
}

// Every block whole, its two lengths equal; the enhanced packets' bytes in order.
std::vector<std::string> PcapngPackets(const std::string& file) {
    std::vector<std::string> packets;
    size_t at = 0;
    while (at < file.size()) {
        Require(file.size() - at >= 12);
        const uint32_t type = Le32(file, at), length = Le32(file, at + 4);
        Require(length % 4 == 0 && length >= 12 && length <= file.size() - at);
        Require(Le32(file, at + length - 4) == length);
        if (type == 6) {
            const uint32_t captured = Le32(file, at + 20);
            Require(28 + captured <= length);
            packets.push_back(file.substr(at + 28, captured));
        }
        at += length;
    }
    return packets;
}

bool SameMessages(const std::vector<tq::TPdPacket>& a, const std::vector<tq::TPdPacket>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].StartTick != b[i].StartTick || a[i].SopKind != b[i].SopKind || a[i].Header != b[i].Header ||
            a[i].Objects != b[i].Objects || a[i].Crc != b[i].Crc)
            return false;
    }
    return true;
}

const std::filesystem::path& Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-writers-XXXXXX").string();
        Require(mkdtemp(pattern.data()) != nullptr);
        return std::filesystem::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tq::TStoredCapture capture;
    capture.RawData.assign(data, data + std::min(size, static_cast<size_t>(tq::kMaxRawLength)));
    capture.Header.RawLength = static_cast<int32_t>(capture.RawData.size());
    const tq::TCaptureRecord record = tq::BuildCaptureRecord(capture);

    // The file holds every message and every damaged frame, each kind in its own order.
    const std::vector<std::string> packets = PcapngPackets(tq::CapturePcapng(record));
    const std::vector<uint8_t> kinds = tq::PointedKinds(record);
    const std::vector<tq::TPdPacket>& messages = record.DecodeLists.Packets;
    const std::vector<tq::TDamagedFrame>& damaged = record.DecodeLists.Damaged;
    Require(packets.size() == messages.size() + damaged.size(), "one packet per message and damaged frame");
    size_t message = 0, frame = 0;
    for (const std::string& packet : packets) {
        if (message < messages.size() &&
            packet == tq::PdPacketBytes(record, messages[message], kinds[message]))
            ++message;
        else if (frame < damaged.size() && packet == tq::DamagedFrameBytes(record, damaged[frame]))
            ++frame;
        else
            Require(false, "a packet's bytes are its message's or its damaged frame's");
    }

    // A recording whose channel carries no message is refused on reading: nothing to compare. Nor
    // can a recording hold two changes at one instant (an interval of length 0 in the capture): the
    // pair cancels there, and the line read back is another one. Edge times that go back (a damaged
    // capture) give no recording to read either.
    if (record.DecodeLists.Packets.empty() || record.EdgeTimes.size() < 3) return 0;
    const auto notAfter = [](int32_t a, int32_t b) { return b <= a; };
    if (std::adjacent_find(record.EdgeTimes.begin(), record.EdgeTimes.end(), notAfter) !=
        record.EdgeTimes.end())
        return 0;
    for (const char* name : {"r.sr", "r.vcd"}) {
        const std::filesystem::path path = Folder() / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << tq::RecordingFileBytes(path, record);
        const tq::RecordingOpenResult opened = tq::OpenRecording(path);
        if (!opened.Ok) std::fprintf(stderr, "%s\n", opened.Message.c_str());
        Require(opened.Ok, "the recording reads back");
        std::vector<tq::TPdPacket> back;
        for (const tq::RecordingPart& part : opened.Parts) {
            const tq::TCaptureRecord partRecord = tq::BuildCaptureRecord(part.Capture);
            for (tq::TPdPacket packet : partRecord.DecodeLists.Packets) {
                packet.StartTick += static_cast<int32_t>(part.StartTick);
                back.push_back(packet);
            }
        }
        if (!SameMessages(back, record.DecodeLists.Packets))
            std::fprintf(stderr, "%s: %zu messages back of %zu, %zu parts\n", name, back.size(),
                         record.DecodeLists.Packets.size(), opened.Parts.size());
        Require(SameMessages(back, record.DecodeLists.Packets), "the same messages");
    }
    return 0;
}
