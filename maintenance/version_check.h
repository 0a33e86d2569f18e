#pragma once
// The once-per-run check for a newer release: the maker's version file is a text of key=value
// lines, and the key "TQ-740SN" holds the newest release's version number.
#include <cstdint>
#include <string>
#include <string_view>

#include "misc/text.h"

namespace tq {

inline constexpr int64_t kProgramVersion = 20190228;
inline constexpr uint32_t kFirstCheckDelayMs = 1000;
inline constexpr uint32_t kCheckRetryMs = 60000;
inline constexpr uint32_t kCheckTimeoutMs = 10000;

// The value of "TQ-740SN" (key compared without regard to case, as profile files are) as an
// integer; -1 when the key is missing or its value is not a whole number of 32 bits.
int64_t PublishedVersion(std::string_view versionFile);

// True when the published version is newer than this program.
bool IsNewerVersion(int64_t published);

std::string NewVersionQuestionText(int language = CurrentLanguage);

}  // namespace tq
