#pragma once
// Value change dump (VCD) files: the one-bit signals of a dump as recording channels.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "interchange/logic_recording.h"

namespace tq {

// "1ns", "10 us", "100ps" -> units per second; nothing for a timescale that is not one of
// 1, 10, 100 times s, ms, us, ns, ps or fs.
std::optional<uint64_t> ParseVcdTimescale(std::string_view text);

// Reads a dump from text. channelName, when given, keeps only that signal (its name, or its
// dotted path with the scopes, case-insensitive); it must be one bit wide. Without one, every
// one-bit signal is kept.
RecordingReadResult ParseVcd(std::string_view text, const std::string& channelName = {});

RecordingReadResult ReadVcdFile(const std::filesystem::path& path, const std::string& channelName = {});

}  // namespace tq
