/*
 * Reads a value change dump as a stream. Blocks from a string or a file go through TokenSplitter,
 * which cuts whitespace-separated tokens and carries a token across a block edge, into VcdParser,
 * a state machine driven by the kind of token it expects next. The header builds the scope path,
 * picks the one-bit signals to keep and reads the timescale. $enddefinitions checks these and sets
 * up the tick conversion; after it, time stamps and 0/1 values become edge ticks on each kept
 * channel. ReadVcdBlocks joins the two parts, adds the splitter's line count to any problem and
 * lets changesGrew watch or stop the reading after each block.
 */
#include "interchange/vcd_reader.h"

#include <algorithm>
#include <fstream>
#include <unordered_map>

#include "interchange/text_fields.h"

namespace tq {

namespace {

// One mebibyte per block, used both for the file buffer and for the default split of in-memory
// text.
constexpr size_t kReadBlock = size_t{1} << 20;
// Without a channel named, the first this many one-bit signals are the candidates (as many as a
// logic analyser's probes).
constexpr size_t kMaxVcdChannels = 64;
// Caps scopes_ so that endless $scope lines cannot grow it without limit; the scope-depth message
// spells out the same number, so the two change together.
constexpr size_t kMaxScopeDepth = 256;
// Length cap for quoted input in messages and for the collected timescale text.
constexpr size_t kQuotedBytes = 40;

// These are the same six blanks that Trim strips, so tokens and trimmed fields split in the same
// way.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// At most the start of a piece of the input, printable, for a message.
std::string Quote(std::string_view text) {
    std::string quoted;
    // Control bytes and DEL become '?' so that a binary file puts no raw control bytes into a
    // message; bytes 0x80 and above pass through unchanged.
    for (char c : text.substr(0, kQuotedBytes)) {
        quoted += static_cast<unsigned char>(c) >= 0x20 && c != 0x7F ? c : '?';
    }
    return "\"" + quoted + (text.size() > kQuotedBytes ? "...\"" : "\"");
}

// Splits text fed in blocks into whitespace-separated tokens; a token may run across blocks.
class TokenSplitter {
public:
    // Gives take(token) each token completed by text; false when take returns false or a token
    // grows longer than kMaxVcdTokenBytes (TooLong then holds its start).
    template <typename Take>
    bool Feed(std::string_view text, Take&& take) {
        size_t i = 0;
        const size_t n = text.size();
        while (i < n) {
            // A new token starts only after blanks. When the previous block ended inside a token,
            // inToken_ is still set, and this block's first bytes continue that token.
            if (!inToken_) {
                while (i < n && IsBlank(text[i])) {
                    // Newlines are counted only between tokens, since a token holds none, so
                    // Line() is the line the splitter has reached.
                    if (text[i] == '\n') ++line_;
                    ++i;
                }
                // The blanks ran to the block's end, so no token is open and the next block starts
                // fresh.
                if (i == n) break;
                inToken_ = true;
            }
            const size_t start = i;
            while (i < n && !IsBlank(text[i]) && i - start <= kMaxVcdTokenBytes) ++i;
            // The scan above stops one byte past kMaxVcdTokenBytes, so an endless run of
            // non-blanks inside a single block is caught here without scanning it to its end.
            std::string_view piece = text.substr(start, i - start);
            // Counting pending_ as well catches a token that grows across many blocks: for
            // example, 4000 bytes carried over plus 200 more exceeds 4096.
            if (pending_.size() + piece.size() > kMaxVcdTokenBytes) {
                // Only 41 bytes of the piece are appended, enough for Quote to show the start and
                // its trailing ellipsis, rather than the whole run.
                pending_.append(piece.substr(0, kQuotedBytes + 1));
                tooLong_ = true;
                return false;
            }
            // The piece reaches the block's end, so the token may go on in the next block. It is
            // copied because the block's bytes need not outlive this call; the file reader refills
            // one buffer.
            if (i == n) {
                pending_.append(piece);
                break;
            }
            inToken_ = false;
            // A token lying wholly inside the block is handed over as a view into it, without a
            // copy; a continued token is first joined in pending_.
            bool more = pending_.empty() ? take(piece) : take(std::string_view(pending_.append(piece)));
            pending_.clear();
            if (!more) return false;
        }
        return true;
    }
    template <typename Take>
    bool Finish(Take&& take) {
        // At the end of input, a token still open in pending_ is completed; the end of the text
        // counts as its closing blank.
        if (!inToken_ || pending_.empty()) return true;
        inToken_ = false;
        return take(std::string_view(pending_));
    }
    uint64_t Line() const { return line_; }
    bool TooLong() const { return tooLong_; }
    std::string_view TooLongStart() const { return pending_; }

private:
    std::string pending_;
    bool inToken_ = false;
    bool tooLong_ = false;
    uint64_t line_ = 1;
};

// Together with std::equal_to<>, this lets ids_ be searched with a string_view token without
// building a std::string.
struct TransparentHash {
    using is_transparent = void;
    size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

// The dump's grammar, one token at a time: the definitions, then the value changes.
class VcdParser {
public:
    explicit VcdParser(const std::string& channelName) : channelName_(channelName) {}
    // False with Problem() set when the dump cannot be read on.
    bool Token(std::string_view t);
    // After the last token: the recording, or the problem.
    RecordingReadResult Finish();
    std::vector<LogicChannel>& Channels() { return channels_; }
    // toTicks_ is set only when EndDefinitions succeeds, so this stays false while the header is
    // read and after a failed $enddefinitions.
    bool InBody() const { return inBody_ && toTicks_.has_value(); }
    const std::string& Problem() const { return problem_; }

private:
    enum class Expect {
        Keyword,
        Timescale,
        ScopeKind,
        ScopeName,
        VarKind,
        VarWidth,
        VarId,
        VarName,
        End,       // skip to "$end"
        VectorId,  // the signal of a vector or real value
    };

    bool Fail(std::string problem) {
        problem_ = std::move(problem);
        return false;
    }
    bool HeaderKeyword(std::string_view t);
    bool DefineVar(std::string_view name);
    bool EndDefinitions();
    bool BodyToken(std::string_view t);
    void Change(std::string_view id, int level);
    std::string Path(std::string_view name) const;

    std::string channelName_;
    Expect expect_ = Expect::Keyword;
    bool inBody_ = false;
    // Set by $enddefinitions; its checks run at the $end that follows it.
    bool endingDefinitions_ = false;
    std::string scale_;
    std::optional<uint64_t> rate_;
    std::vector<std::string> scopes_;
    std::optional<uint64_t> varWidth_;
    std::string varId_;
    // The first complaint about a requested signal wider than one bit; it is reported when the
    // definitions end.
    std::string wideProblem_;
    // The level taken from a b-vector's last bit, or -1 for real values and other bits. It waits
    // here for the identifier token that follows.
    int vectorLevel_ = -1;
    std::unordered_map<std::string, size_t, TransparentHash, std::equal_to<>> ids_;  // id -> channel
    std::vector<LogicChannel> channels_;
    std::vector<int> levels_;  // per channel, -1 before the first 0 or 1
    std::optional<UnitsToTicks> toTicks_;
    uint64_t now_ = 0;
    int64_t nowTick_ = 0;
    std::string problem_;
};

// Joins the scopes with dots in nesting order: scopes top and phy with name cc give "top.phy.cc".
std::string VcdParser::Path(std::string_view name) const {
    std::string path;
    for (const std::string& scope : scopes_) path += scope + ".";
    return path.append(name);
}

// Sets what the next tokens of a header section mean. Any other $keyword, such as $date or
// $version, is skipped to its $end, and a bare token outside a section is ignored. front() always
// has a character, because the splitter never hands over an empty token.
bool VcdParser::HeaderKeyword(std::string_view t) {
    if (t == "$timescale") {
        scale_.clear();
        expect_ = Expect::Timescale;
    } else if (t == "$scope") {
        expect_ = Expect::ScopeKind;
    } else if (t == "$upscope") {
        // An $upscope with no open scope is tolerated rather than failing the read.
        if (!scopes_.empty()) scopes_.pop_back();
        expect_ = Expect::End;
    } else if (t == "$var") {
        expect_ = Expect::VarKind;
    } else if (t == "$enddefinitions") {
        endingDefinitions_ = true;
        expect_ = Expect::End;
    } else if (t.front() == '$') {
        expect_ = Expect::End;
    }
    return true;
}

bool VcdParser::DefineVar(std::string_view name) {
    expect_ = Expect::End;
    // varWidth_ is empty when the width token was not a whole number; a name of $end means the
    // definition had no name at all.
    if (!varWidth_ || varId_.empty() || name.empty() || name == "$end") {
        return Fail("a $var definition is damaged");
    }
    // The dotted path is only put together when the name asked for ends with this signal's name.
    const std::string_view asked = channelName_;
    // Worked example: with channelName "top.CC1" and name "cc1" in scope top, the asked name is
    // longer, its last three characters match, and the path "top.cc1" equals it
    // case-insensitively, so the signal counts as named.
    const bool named = !asked.empty() && (EqualsNoCase(name, asked) ||
                                          (asked.size() > name.size() &&
                                           EqualsNoCase(asked.substr(asked.size() - name.size()), name) &&
                                           EqualsNoCase(Path(name), asked)));
    // Only the first too-wide match is remembered. It fails the read even when a one-bit signal of
    // that name is also kept.
    if (named && *varWidth_ != 1 && wideProblem_.empty()) {
        wideProblem_ = "the signal \"" + channelName_ + "\" is " + std::to_string(*varWidth_) +
                       " bits wide; a one-bit signal is needed";
    }
    // Without a name, the first kMaxVcdChannels one-bit signals are kept; with a name, only the
    // first one-bit signal that matches is kept.
    const bool keep = channelName_.empty() ? *varWidth_ == 1 && channels_.size() < kMaxVcdChannels
                                           : named && *varWidth_ == 1 && channels_.empty();
    // A later $var with an identifier that is already kept refers to the same signal and adds no
    // channel.
    if (keep && !ids_.contains(varId_)) {
        ids_.emplace(varId_, channels_.size());
        channels_.push_back({std::string(name), 0, {}, false, false});
        // levels_ grows alongside channels_, so both are indexed by the value stored in ids_.
        levels_.push_back(-1);
    }
    return true;
}

bool VcdParser::EndDefinitions() {
    inBody_ = true;
    // The checks run in this order, so a dump with no timescale reports that before any problem
    // with its channels.
    if (!rate_) return Fail("the dump gives no timescale");
    if (*rate_ < kMinRecordingRate) {
        return Fail("the timescale is coarser than the " + std::string(kMinRecordingRateText) +
                    " a recording needs: " + std::string(kRecordingRateLimit));
    }
    if (!wideProblem_.empty()) return Fail(wideProblem_);
    if (channels_.empty()) {
        return Fail(channelName_.empty() ? "the dump holds no one-bit signal"
                                         : "no signal named \"" + channelName_ + "\" in the dump");
    }
    // From here on, every time stamp is converted with the dump's units per second.
    toTicks_.emplace(*rate_);
    return true;
}

void VcdParser::Change(std::string_view id, int level) {
    auto it = ids_.find(id);
    // Identifiers of signals that were not kept are ignored, as are x, z and other values, which
    // arrive as -1.
    if (it == ids_.end() || level < 0) return;
    LogicChannel& channel = channels_[it->second];
    int& state = levels_[it->second];
    // A repeated value, such as an initial value stated again, records no edge.
    if (level == state || channel.Dropped) return;
    // The first known value sets the starting level instead of adding an edge.
    if (state < 0) {
        channel.InitialLevel = level;
    } else if (channel.Changes.size() < kMaxChannelChanges) {
        channel.Changes.push_back(nowTick_);
    } else {
        channel.Overflowed = true;
    }
    state = level;
}

bool VcdParser::BodyToken(std::string_view t) {
    const char first = t.front();
    if (first == '#') {
        std::optional<uint64_t> time = ParseWholeNumber(t.substr(1));
        // Time stamps must not go backward, though equal times are allowed: #100 followed by #50
        // fails, and so does a bare "#".
        if (!time || *time < now_) return Fail("a time stamp " + Quote(t) + " is damaged");
        now_ = *time;
        // nowTick_ is the tick that every following change is stamped with.
        nowTick_ = (*toTicks_)(now_);
    } else if (first == 'b' || first == 'B' || first == 'r' || first == 'R') {
        // A binary vector's last character is its least significant bit and is used as the level:
        // b101 gives 1 and b10x gives -1. A real value always gives -1, so only its identifier is
        // consumed.
        vectorLevel_ = (first == 'b' || first == 'B') && t.size() > 1 ? (t.back() == '1'   ? 1
                                                                         : t.back() == '0' ? 0
                                                                                           : -1)
                                                                      : -1;
        expect_ = Expect::VectorId;
    } else if (first == '$') {
        // $dumpvars, $end and similar keywords pass through, so the values inside them are read as
        // ordinary changes; only $comment text is skipped.
        if (t == "$comment") expect_ = Expect::End;  // the dump keywords themselves carry nothing
    } else {
        // A scalar change is the value followed directly by the identifier: "1!" sets the signal
        // with identifier ! to 1.
        Change(t.substr(1), first == '0' ? 0 : first == '1' ? 1 : -1);
    }
    return true;
}

bool VcdParser::Token(std::string_view t) {
    // Every token first goes through expect_, so a keyword's arguments are consumed by their own
    // states before keyword handling sees tokens again.
    switch (expect_) {
        case Expect::Keyword:
            return inBody_ ? BodyToken(t) : HeaderKeyword(t);
        case Expect::Timescale:
            if (t != "$end") {
                // The timescale may come as one token or split, as in "10 us". The parts are
                // joined without blanks, which ParseVcdTimescale accepts because it reads the
                // digits and the unit separately.
                if (scale_.size() + t.size() > kQuotedBytes)
                    return Fail("the timescale " + Quote(scale_.append(t)) + " is not known");
                scale_ += t;
                return true;
            }
            expect_ = Expect::Keyword;
            rate_ = ParseVcdTimescale(scale_);
            return rate_ ? true : Fail("the timescale " + Quote(scale_) + " is not known");
        case Expect::ScopeKind:
            // The scope kind, such as module, is not used.
            expect_ = Expect::ScopeName;
            return true;
        case Expect::ScopeName:
            if (scopes_.size() >= kMaxScopeDepth) return Fail("the scopes nest deeper than 256");
            scopes_.emplace_back(t);
            expect_ = Expect::End;
            return true;
        case Expect::VarKind:
            // The variable kind is not checked; only the width decides whether a signal can be
            // kept.
            expect_ = Expect::VarWidth;
            return true;
        case Expect::VarWidth:
            // A width that is not a whole number leaves varWidth_ empty, and DefineVar then
            // reports a damaged $var.
            varWidth_ = ParseWholeNumber(t);
            expect_ = Expect::VarId;
            return true;
        case Expect::VarId:
            varId_ = t;
            expect_ = Expect::VarName;
            return true;
        case Expect::VarName:
            return DefineVar(t);
        case Expect::End:
            if (t != "$end") return true;
            expect_ = Expect::Keyword;
            // Only the $end that closes $enddefinitions runs the checks, and only once, because
            // the checks set inBody_.
            return endingDefinitions_ && !inBody_ ? EndDefinitions() : true;
        case Expect::VectorId:
            expect_ = Expect::Keyword;
            Change(t, vectorLevel_);
            return true;
    }
    return true;
}

// Here inBody_ implies that EndDefinitions succeeded, since its failure stopped the reading
// earlier, so rate_ holds a value. EndTick is the last time stamp read, which also holds when
// changesGrew stopped the reading.
RecordingReadResult VcdParser::Finish() {
    RecordingReadResult result;
    if (!inBody_) {
        result.Message = "not a value change dump (no $enddefinitions)";
        return result;
    }
    result.Ok = true;
    result.Recording.Rate = *rate_;
    result.Recording.EndTick = nowTick_;
    result.Recording.Channels = std::move(channels_);
    return result;
}

// Feeds a dump block by block; next(buffer) gives the next block, empty at the end.
template <typename NextBlock>
RecordingReadResult ReadVcdBlocks(NextBlock&& next, const std::string& channelName,
                                  const ChangesGrew& changesGrew) {
    VcdParser parser(channelName);
    TokenSplitter tokens;
    // The splitter calls back into the parser for each token, so parsing runs while the blocks are
    // read.
    auto take = [&parser](std::string_view t) { return parser.Token(t); };
    auto failure = [&](const std::string& problem) {
        RecordingReadResult result;
        // The line reported is the splitter's line count at the point where the reading stopped.
        result.Message = problem + " (line " + std::to_string(tokens.Line()) + ")";
        return result;
    };
    // For both block sources, an empty block marks the end of the input.
    for (std::string_view block = next(); !block.empty(); block = next()) {
        if (!tokens.Feed(block, take)) {
            // A token that is too long is the splitter's own failure; every other failure has set
            // Problem() in the parser.
            if (tokens.TooLong()) {
                return failure("a token longer than " + std::to_string(kMaxVcdTokenBytes) + " bytes " +
                               Quote(tokens.TooLongStart()));
            }
            return failure(parser.Problem());
        }
        // The channels are known, and may be told, once the definitions have ended.
        if (changesGrew && parser.InBody() && !changesGrew(parser.Channels())) return parser.Finish();
    }
    // The last token may end with the input rather than with a blank, so it is handed over only
    // now.
    if (!tokens.Finish(take)) return failure(parser.Problem());
    return parser.Finish();
}

}  // namespace

// Worked example: "10 us" gives number 10 and unit "us", so 1'000'000 / 10 = 100'000 units per
// second. "100 s" fails because 1 is not divisible by 100.
std::optional<uint64_t> ParseVcdTimescale(std::string_view text) {
    text = Trim(text);
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // An empty run of digits makes ParseWholeNumber fail, so a unit with no number in front is
    // rejected.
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

RecordingReadResult ParseVcd(std::string_view text, const std::string& channelName,
                             const ChangesGrew& changesGrew) {
    return ParseVcdInBlocks(text, kReadBlock, channelName, changesGrew);
}

RecordingReadResult ParseVcdInBlocks(std::string_view text, size_t blockBytes, const std::string& channelName,
                                     const ChangesGrew& changesGrew) {
    size_t at = 0;
    // A block size of zero would hand over an empty first block, which reads as the end of input,
    // so one byte is the least allowed.
    blockBytes = std::max<size_t>(blockBytes, 1);
    // Each call hands out the next slice of text; the slice past the end is empty, which ends the
    // reading.
    auto next = [&] {
        std::string_view block = text.substr(at, blockBytes);
        at += block.size();
        return block;
    };
    return ReadVcdBlocks(next, channelName, changesGrew);
}

RecordingReadResult ReadVcdFile(const std::filesystem::path& path, const std::string& channelName,
                                const ChangesGrew& changesGrew) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        RecordingReadResult result;
        result.Message = "cannot read the file";
        return result;
    }
    // One buffer is refilled for every block; by then, a token still open at the block's end has
    // been copied into the splitter.
    std::string buffer(kReadBlock, '\0');
    auto next = [&] {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        // gcount is the number of bytes the last read actually gave. A short final read still
        // yields its bytes, and 0 at end of file gives the empty block that ends the reading.
        return std::string_view(buffer.data(), static_cast<size_t>(in.gcount()));
    };
    return ReadVcdBlocks(next, channelName, changesGrew);
}

}  // namespace tq
