/*
 * Opens a .sr or .vcd recording as captures of one channel. The file must be a regular file; the
 * reader is chosen by extension, and a ChannelPicker named after the file's stem is handed the
 * channels through the take callback while they are read. Once reading ends, the picker's Finish
 * turns the channels and the end tick into parts, a notice and the chosen name. Every failure
 * becomes a message led by the path, and the captures are dated with the file's modification time.
 */
#include "interchange/recording_file.h"

#include <sys/stat.h>
#include <ctime>

#include "interchange/channel_picker.h"
#include "interchange/sigrok_session.h"
#include "interchange/text_fields.h"
#include "interchange/vcd_reader.h"
#include "misc/shown_text.h"

namespace tq {

namespace {

// A reader's problem quotes names from the file: it is shown escaped and bounded, as every name is.
constexpr size_t kShownMessageBytes = 400;

bool HasExtension(const std::filesystem::path& path, std::string_view extension) {
    return EqualsNoCase(path.extension().string(), extension);
}

std::string ChannelList(const LogicRecording& recording) {
    std::string names;
    for (const LogicChannel& channel : recording.Channels)
        names += (names.empty() ? "" : ", ") + ShownText(channel.Name);
    return names;
}

// The file's modification time, as the captures' date (local time).
void StampFileTime(const std::filesystem::path& path, std::vector<RecordingPart>& parts) {
    struct stat info {};
    std::tm local{};
    // When stat fails, the current time stands in for the file's time. When localtime_r fails, the
    // date fields are left as they were.
    std::time_t when = ::stat(path.c_str(), &info) == 0 ? info.st_mtime : std::time(nullptr);
    if (localtime_r(&when, &local) == nullptr) return;
    for (RecordingPart& part : parts) {
        TStoredCaptureHeader& header = part.Capture.Header;
        // tm_year counts from 1900 and tm_mon from 0, hence the offsets; the other fields fit in a
        // byte as they are.
        header.Year = local.tm_year + 1900;
        header.Month = static_cast<uint8_t>(local.tm_mon + 1);
        header.Day = static_cast<uint8_t>(local.tm_mday);
        header.Hour = static_cast<uint8_t>(local.tm_hour);
        header.Minute = static_cast<uint8_t>(local.tm_min);
        header.Second = static_cast<uint8_t>(local.tm_sec);
    }
}

RecordingOpenResult Failure(const std::filesystem::path& path, const std::string& problem) {
    RecordingOpenResult result;
    // Only the problem is bounded to kShownMessageBytes; the path ahead of it is shown whole.
    result.Message = path.string() + ": " + ShownText(problem, kShownMessageBytes);
    return result;
}

}  // namespace

bool IsRecordingPath(const std::filesystem::path& path) {
    return HasExtension(path, ".sr") || HasExtension(path, ".vcd");
}

RecordingOpenResult OpenRecording(const std::filesystem::path& path, const std::string& channelName) {
    std::error_code error;
    // The error_code overloads keep a filesystem error from throwing: a path that cannot be looked
    // at reads as "no such file".
    if (!std::filesystem::is_regular_file(path, error)) {
        return Failure(path, std::filesystem::exists(path, error) ? "not a regular file" : "no such file");
    }
    ChannelPicker picker(path.stem().string());
    // ReadSigrokSession calls this after each block or member and stops reading when it returns
    // false, so the picker decides how much of the file is read.
    auto take = [&picker](std::vector<LogicChannel>& channels) { return picker.Take(channels); };
    RecordingReadResult read = HasExtension(path, ".vcd") ? ReadVcdFile(path, channelName, take)
                                                          : ReadSigrokSession(path, channelName, take);
    if (!read.Ok) return Failure(path, read.Message);
    PickedChannel picked = picker.Finish(read.Recording.Channels, read.Recording.EndTick);
    // No parts means no channel was taken; the message lists every channel the reader found, so
    // the user can name one.
    if (picked.Parts.empty()) {
        return Failure(path,
                       "no channel carries USB PD messages (channels: " + ChannelList(read.Recording) + ")");
    }
    RecordingOpenResult result;
    result.Parts = std::move(picked.Parts);
    result.ChannelName = std::move(picked.Name);
    if (!picked.Notice.empty())
        result.Notice = path.string() + ": " + ShownText(picked.Notice, kShownMessageBytes);
    // Dates are stamped only on success, after the parts have been moved into the result.
    StampFileTime(path, result.Parts);
    result.Ok = true;
    return result;
}

}  // namespace tq
