/*
 * Finds the release number in the version file and compares it with kProgramVersion; the question
 * text comes in the current or a given language.
 */
#include "maintenance/version_check.h"

#include <strings.h>
#include <charconv>
#include <cstring>

namespace tq {

int64_t PublishedVersion(std::string_view versionFile) {
    constexpr std::string_view kKey = "TQ-740SN";
    size_t at = 0;
    while (at < versionFile.size()) {
        size_t end = versionFile.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = versionFile.size();
        const std::string_view line = versionFile.substr(at, end - at);
        at = end + 1;
        const size_t equals = line.find('=');
        // The '=' must follow the key directly: "tq-740sn=20190301" matches, "TQ-740SN = 1" does
        // not. Other lines, including empty ones between "\r\n", are skipped.
        if (equals != kKey.size() || strncasecmp(line.data(), kKey.data(), kKey.size()) != 0) continue;
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
        if (!value.empty() && value.front() == '+') value.remove_prefix(1);
        int32_t number = 0;
        auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The first matching line decides: " +20190301 " gives 20190301, while "2019a" or a value
        // beyond 32 bits returns -1 without looking at later lines.
        if (value.empty() || error != std::errc{} || stop != value.data() + value.size()) return -1;
        return number;
    }
    return -1;
}

bool IsNewerVersion(int64_t published) {
    return published > kProgramVersion;
}

std::string NewVersionQuestionText(int language) {
    return PickText("本软件有更新版本，是否下载?", "本軟件有更新版本，是否下載?",
                    "Found new software,download it?", language);
}

}  // namespace tq
