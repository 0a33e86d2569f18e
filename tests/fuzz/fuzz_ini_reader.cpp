// The settings file reader on arbitrary bytes: reading never fails hard, and what the program
// writes back reads again as the same settings, with the file's other keys left as they were.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/settings_file.h"
#include "misc/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tq::IniFile file = tq::IniFile::Parse(text);
    const tq::SettingsRead read = tq::ReadSettings(file);
    const std::optional<std::string> other = file.Read("Mine", "Key");

    tq::WriteSettings(file, read.Values);
    const tq::IniFile again = tq::IniFile::Parse(file.Text());
    const tq::SettingsRead reread = tq::ReadSettings(again);
    if (!reread.Complete || !(reread.Values == read.Values)) std::abort();
    if (again.Read("Mine", "Key") != other) std::abort();
    // Writing the same again changes nothing.
    tq::IniFile twice = again;
    tq::WriteSettings(twice, read.Values);
    if (twice.Text() != again.Text()) std::abort();
    return 0;
}
