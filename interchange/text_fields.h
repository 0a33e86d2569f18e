#pragma once
// Small text helpers for the recording readers: ASCII case-insensitive prefixes and parts, trimming,
// lines and whole numbers.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "misc/text.h"  // EqualsNoCase

namespace tq {

bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool ContainsNoCase(std::string_view text, std::string_view part);
std::string_view Trim(std::string_view text);
// Lines split at "\n" (a "\r" before it is dropped).
std::vector<std::string_view> SplitLines(std::string_view text);
// A whole decimal number, nothing else; nothing on overflow.
std::optional<uint64_t> ParseWholeNumber(std::string_view text);

}  // namespace tq
