#pragma once
// Opening a logic-analyser recording of the CC line (.sr session or .vcd dump) as captures.
#include <filesystem>
#include <string>
#include <vector>

#include "interchange/recording_captures.h"

namespace tq {

// True for the names opened as recordings: extension .sr or .vcd, in any case.
bool IsRecordingPath(const std::filesystem::path& path);

struct RecordingOpenResult {
    bool Ok = false;
    std::vector<RecordingPart> Parts;  // in recording order; at least one when Ok
    std::string ChannelName;           // the channel the captures come from
    std::string Message;               // when !Ok: the problem and the file
    std::string Notice;  // when Ok but only the start of the channel was kept: why, and the file
};

// Reads the recording and turns one channel into captures. channelName picks the channel (its
// name, case-insensitive); without one, the first channel on which the decoder finds PD messages
// (a recording of a single channel takes that one). The captures carry the file's time.
RecordingOpenResult OpenRecording(const std::filesystem::path& path, const std::string& channelName = {});

}  // namespace tq
