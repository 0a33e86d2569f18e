#include "interchange/vcd_reader.h"

#include <fstream>
#include <unordered_map>

#include "interchange/text_fields.h"

namespace tq {

namespace {

// A VCD larger than this is not read (several minutes of a busy line at 1 ns).
constexpr size_t kMaxVcdBytes = size_t{1} << 30;

class Tokens {
public:
    explicit Tokens(std::string_view text) : text_(text) {}
    // The next whitespace-separated token, empty at the end.
    std::string_view Next() {
        while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
        size_t start = pos_;
        while (pos_ < text_.size() && !IsBlank(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }
    // Skips to just after the next "$end"; false when there is none.
    bool SkipToEnd() {
        for (std::string_view t = Next(); !t.empty(); t = Next()) {
            if (t == "$end") return true;
        }
        return false;
    }

private:
    static bool IsBlank(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }
    std::string_view text_;
    size_t pos_ = 0;
};

struct VcdSignal {
    std::string Name;
    std::string Path;
    uint64_t Width = 0;
};

struct SignalState {
    int Channel = -1;  // index into the recording's channels, -1 when not kept
    int Level = -1;    // -1 before the first 0 or 1
};

RecordingReadResult Failure(std::string problem) {
    RecordingReadResult result;
    result.Message = std::move(problem);
    return result;
}

std::string Join(const std::vector<std::string>& scopes, const std::string& name) {
    std::string path;
    for (const std::string& scope : scopes) path += scope + ".";
    return path + name;
}

void Change(LogicChannel& channel, SignalState& state, int level, int64_t nowTick) {
    if (level < 0 || level == state.Level) return;
    if (state.Level < 0) {
        channel.InitialLevel = level;
    } else if (channel.Changes.size() < kMaxChannelChanges) {
        channel.Changes.push_back(nowTick);
    } else {
        channel.Overflowed = true;
    }
    state.Level = level;
}

int LevelOf(char c) {
    return c == '0' ? 0 : c == '1' ? 1 : -1;
}

}  // namespace

std::optional<uint64_t> ParseVcdTimescale(std::string_view text) {
    text = Trim(text);
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    std::optional<uint64_t> number = ParseWholeNumber(text.substr(0, digits));
    std::string_view unit = Trim(text.substr(digits));
    if (!number || (*number != 1 && *number != 10 && *number != 100)) return std::nullopt;
    static constexpr std::pair<std::string_view, uint64_t> kUnits[] = {{"s", 1},
                                                                       {"ms", 1'000},
                                                                       {"us", 1'000'000},
                                                                       {"ns", 1'000'000'000},
                                                                       {"ps", 1'000'000'000'000},
                                                                       {"fs", 1'000'000'000'000'000}};
    for (auto [name, perSecond] : kUnits) {
        if (unit == name) {
            if (perSecond % *number != 0) return std::nullopt;
            return perSecond / *number;
        }
    }
    return std::nullopt;
}

RecordingReadResult ParseVcd(std::string_view text, const std::string& channelName) {
    Tokens tokens(text);
    std::optional<uint64_t> rate;
    std::vector<std::string> scopes;
    std::unordered_map<std::string, VcdSignal> signals;
    std::vector<std::string> order;
    bool definitionsEnded = false;
    for (std::string_view t = tokens.Next(); !t.empty() && !definitionsEnded; t = tokens.Next()) {
        if (t == "$timescale") {
            std::string scale;
            for (std::string_view s = tokens.Next(); !s.empty() && s != "$end"; s = tokens.Next()) scale += s;
            rate = ParseVcdTimescale(scale);
            if (!rate) return Failure("the timescale \"" + scale + "\" is not known");
        } else if (t == "$scope") {
            tokens.Next();  // module, task, ...
            scopes.emplace_back(tokens.Next());
            tokens.SkipToEnd();
        } else if (t == "$upscope") {
            if (!scopes.empty()) scopes.pop_back();
            tokens.SkipToEnd();
        } else if (t == "$var") {
            tokens.Next();  // wire, reg, ...
            std::optional<uint64_t> width = ParseWholeNumber(tokens.Next());
            std::string id(tokens.Next());
            std::string name(tokens.Next());
            tokens.SkipToEnd();
            if (!width || id.empty() || name.empty()) return Failure("a $var definition is damaged");
            if (!signals.contains(id)) order.push_back(id);
            signals[id] = {name, Join(scopes, name), *width};
        } else if (t == "$enddefinitions") {
            tokens.SkipToEnd();
            definitionsEnded = true;
        } else if (t.front() == '$') {
            tokens.SkipToEnd();
        }
    }
    if (!definitionsEnded) return Failure("not a value change dump (no $enddefinitions)");
    if (!rate) return Failure("the dump gives no timescale");
    if (*rate < kMinRecordingRate) {
        return Failure("the timescale is coarser than 250 ns; a BMC bit cell would not be resolved");
    }

    RecordingReadResult result;
    std::unordered_map<std::string_view, SignalState> states;
    for (const std::string& id : order) {
        const VcdSignal& signal = signals[id];
        bool named = !channelName.empty() &&
                     (EqualsNoCase(signal.Name, channelName) || EqualsNoCase(signal.Path, channelName));
        if (named && signal.Width != 1) {
            return Failure("the signal \"" + channelName + "\" is " + std::to_string(signal.Width) +
                           " bits wide; a one-bit signal is needed");
        }
        bool keep = channelName.empty() ? signal.Width == 1 : named && result.Recording.Channels.empty();
        if (!keep) continue;
        states[id] = {static_cast<int>(result.Recording.Channels.size()), -1};
        result.Recording.Channels.push_back({signal.Name, 0, {}, false});
    }
    if (result.Recording.Channels.empty()) {
        return Failure(channelName.empty() ? "the dump holds no one-bit signal"
                                           : "no signal named \"" + channelName + "\" in the dump");
    }

    UnitsToTicks toTicks(*rate);
    uint64_t now = 0;
    int64_t nowTick = 0;
    for (std::string_view t = tokens.Next(); !t.empty(); t = tokens.Next()) {
        char first = t.front();
        if (first == '#') {
            std::optional<uint64_t> time = ParseWholeNumber(t.substr(1));
            if (!time || *time < now) return Failure("a time stamp \"" + std::string(t) + "\" is damaged");
            now = *time;
            nowTick = toTicks(now);
        } else if (first == 'b' || first == 'B' || first == 'r' || first == 'R') {
            std::string_view id = tokens.Next();
            auto it = states.find(id);
            if (it != states.end() && (first == 'b' || first == 'B') && t.size() > 1) {
                Change(result.Recording.Channels[static_cast<size_t>(it->second.Channel)], it->second,
                       LevelOf(t.back()), nowTick);
            }
        } else if (first == '$') {
            if (t == "$comment") tokens.SkipToEnd();  // the dump keywords themselves carry nothing
        } else {
            auto it = states.find(t.substr(1));
            if (it != states.end()) {
                Change(result.Recording.Channels[static_cast<size_t>(it->second.Channel)], it->second,
                       LevelOf(first), nowTick);
            }
        }
    }
    result.Ok = true;
    result.Recording.Rate = *rate;
    result.Recording.EndTick = nowTick;
    return result;
}

RecordingReadResult ReadVcdFile(const std::filesystem::path& path, const std::string& channelName) {
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return Failure("cannot read the file");
    if (size > kMaxVcdBytes) return Failure("the dump is larger than 1 GB");
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size))) return Failure("cannot read the file");
    return ParseVcd(text, channelName);
}

}  // namespace tq
