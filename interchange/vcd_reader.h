#pragma once
// Value change dump (VCD) files: the one-bit signals of a dump as recording channels. A dump is
// read as a stream, a block at a time; only the changes of the signals kept are held.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "interchange/logic_recording.h"

namespace tq {

// "1ns", "10 us", "100ps" -> units per second; nothing for a timescale that is not one of
// 1, 10, 100 times s, ms, us, ns, ps or fs.
std::optional<uint64_t> ParseVcdTimescale(std::string_view text);

// A token (a keyword, an identifier, a value, a time) longer than this ends the reading.
inline constexpr size_t kMaxVcdTokenBytes = 4096;

// Reads a dump from text. channelName, when given, keeps only that signal (its name, or its
// dotted path with the scopes, case-insensitive); it must be one bit wide. Without one, every
// one-bit signal is kept. changesGrew is told the changes after each block (see ChangesGrew).
RecordingReadResult ParseVcd(std::string_view text, const std::string& channelName = {},
                             const ChangesGrew& changesGrew = {});

// The same, the text handed to the reader in blocks of blockBytes as a file is read.
RecordingReadResult ParseVcdInBlocks(std::string_view text, size_t blockBytes,
                                     const std::string& channelName = {},
                                     const ChangesGrew& changesGrew = {});

RecordingReadResult ReadVcdFile(const std::filesystem::path& path, const std::string& channelName = {},
                                const ChangesGrew& changesGrew = {});

}  // namespace tq
