#pragma once
// The virtual instrument's flash between runs of the program: a small text file of name=value
// lines in the data folder, so that an update, a boot picture, the screen setup, the calibration
// and the end time are still there the next time, as on a real instrument.
#include <filesystem>
#include <string>
#include <string_view>

#include "sim/instrument_core.h"

namespace tq::sim {

inline constexpr const char* kKeptStateFileName = "VirtualInstrument.txt";

// The file's text for the state.
std::string KeptStateText(const KeptState& state);
// Takes every line of the text it understands into the state; the rest keeps its values.
void ReadKeptStateText(std::string_view text, KeptState& state);

// False when the file is missing or cannot be read (the state is left as it is).
bool LoadKeptState(const std::filesystem::path& path, KeptState& state);
bool SaveKeptState(const std::filesystem::path& path, const KeptState& state);

}  // namespace tq::sim
