#include "interchange/recording_file.h"

#include <sys/stat.h>
#include <ctime>

#include "capture/capture_record.h"
#include "interchange/sigrok_session.h"
#include "interchange/text_fields.h"
#include "interchange/vcd_reader.h"
#include "misc/text.h"
#include "pd/decoder.h"

namespace tq {

namespace {

bool HasExtension(const std::filesystem::path& path, std::string_view extension) {
    return EqualsNoCase(path.extension().string(), extension);
}

bool CarriesMessages(const std::vector<RecordingPart>& parts) {
    for (const RecordingPart& part : parts) {
        TCaptureRecord record = BuildCaptureRecord(part.Capture);
        if (!record.DecodeLists.Packets.empty()) return true;
    }
    return false;
}

std::string ChannelList(const LogicRecording& recording) {
    std::string names;
    for (const LogicChannel& channel : recording.Channels)
        names += (names.empty() ? "" : ", ") + channel.Name;
    return names;
}

// The file's modification time, as the captures' date (local time).
void StampFileTime(const std::filesystem::path& path, std::vector<RecordingPart>& parts) {
    struct stat info {};
    std::tm local{};
    std::time_t when = ::stat(path.c_str(), &info) == 0 ? info.st_mtime : std::time(nullptr);
    if (localtime_r(&when, &local) == nullptr) return;
    for (RecordingPart& part : parts) {
        TStoredCaptureHeader& header = part.Capture.Header;
        header.Year = local.tm_year + 1900;
        header.Month = static_cast<uint8_t>(local.tm_mon + 1);
        header.Day = static_cast<uint8_t>(local.tm_mday);
        header.Hour = static_cast<uint8_t>(local.tm_hour);
        header.Minute = static_cast<uint8_t>(local.tm_min);
        header.Second = static_cast<uint8_t>(local.tm_sec);
    }
}

// One cutter per channel, advanced on the reading thread while a session is still being inflated.
class CuttersAsRead {
public:
    void Advance(const std::vector<LogicChannel>& channels) {
        // Made at the first block, once every channel's level at the start is known.
        if (cutters_.empty()) {
            for (const LogicChannel& channel : channels) cutters_.emplace_back(channel);
        }
        for (size_t k = 0; k < channels.size(); ++k) {
            if (!channels[k].Overflowed) cutters_[k].Advance(channels[k].Changes);
        }
    }
    std::vector<RecordingPart> Finish(const LogicRecording& recording, size_t channelIndex,
                                      const std::filesystem::path& path) {
        const LogicChannel& channel = recording.Channels[channelIndex];
        std::string name = Utf8ToGbk(path.stem().string() + " " + channel.Name);
        if (channelIndex >= cutters_.size()) return RecordingToCaptures(channel, recording.EndTick, name);
        return cutters_[channelIndex].Finish(channel.Changes, recording.EndTick, name);
    }

private:
    std::vector<RecordingPartCutter> cutters_;
};

RecordingOpenResult Failure(const std::filesystem::path& path, const std::string& problem) {
    RecordingOpenResult result;
    result.Message = path.string() + ": " + problem;
    return result;
}

}  // namespace

bool IsRecordingPath(const std::filesystem::path& path) {
    return HasExtension(path, ".sr") || HasExtension(path, ".vcd");
}

RecordingOpenResult OpenRecording(const std::filesystem::path& path, const std::string& channelName) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return Failure(path, std::filesystem::exists(path, error) ? "not a regular file" : "no such file");
    }
    CuttersAsRead cutters;
    RecordingReadResult read =
        HasExtension(path, ".vcd")
            ? ReadVcdFile(path, channelName)
            : ReadSigrokSession(path, channelName, [&cutters](const std::vector<LogicChannel>& channels) {
                  cutters.Advance(channels);
              });
    if (!read.Ok) return Failure(path, read.Message);
    const LogicRecording& recording = read.Recording;
    RecordingOpenResult result;
    for (size_t k = 0; k < recording.Channels.size(); ++k) {
        const LogicChannel& channel = recording.Channels[k];
        if (channel.Overflowed) {
            if (!channelName.empty())
                return Failure(path, "the channel \"" + channel.Name + "\" changes too often");
            continue;
        }
        std::vector<RecordingPart> parts = cutters.Finish(recording, k, path);
        bool chosen = !channelName.empty() || recording.Channels.size() == 1 || CarriesMessages(parts);
        if (!chosen) continue;
        result.Parts = std::move(parts);
        result.ChannelName = channel.Name;
        break;
    }
    if (result.Parts.empty()) {
        return Failure(path, "no channel carries USB PD messages (channels: " + ChannelList(recording) + ")");
    }
    StampFileTime(path, result.Parts);
    result.Ok = true;
    return result;
}

}  // namespace tq
