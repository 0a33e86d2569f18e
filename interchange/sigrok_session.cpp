/*
 * Reads a sigrok session, a zip archive with "version", "metadata" and logic chunk members, into
 * logic channels whose changes are the ticks at which a probe's level changed. The metadata's
 * first [device] section gives the rate, unit size, chunk prefix and probes. A
 * SampleChangeCollector then compares every sample unit with the one before, only on the watched
 * probe bits, and records at most kMaxChannelChanges changes per channel. When the chunks fit
 * whole, each is scanned by the thread that inflated it, with a collector of its own, and the
 * stretches are joined in order. Otherwise the blocks are fed to one collector on the calling
 * thread. After each block or member the caller's changesGrew sees the channels: it may set
 * Dropped, which UpdateWatched turns into fewer watched bits, or it may stop the reading.
 */
#include "interchange/sigrok_session.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <mutex>
#include <utility>

#include "interchange/member_inflater.h"
#include "interchange/session_archive.h"
#include "interchange/text_fields.h"

namespace tq {

namespace {

// InDevice is true only inside the first [device...] section; SeenDevice records whether any such
// section has begun.
struct MetadataFields {
    bool InDevice = false;
    bool SeenDevice = false;
    std::string SampleRate;
    std::string UnitSize;
    std::string CaptureFile;
    int AnalogCount = 0;
    std::vector<SigrokProbe> Probes;
};

void TakeDeviceKey(MetadataFields& fields, std::string_view key, std::string_view value) {
    if (EqualsNoCase(key, "samplerate")) {
        fields.SampleRate = std::string(value);
    } else if (EqualsNoCase(key, "unitsize")) {
        fields.UnitSize = std::string(value);
    } else if (EqualsNoCase(key, "capturefile")) {
        fields.CaptureFile = std::string(value);
    } else if (EqualsNoCase(key, "total analog")) {
        // AnalogCount is only ever 0 or 1: it is used as a flag telling whether analog channels
        // are present.
        fields.AnalogCount = ParseWholeNumber(value).value_or(0) > 0 ? 1 : 0;
    } else if (StartsWithNoCase(key, "probe")) {
        // "probe3" gives number 3 and thus bit 2. Numbers 1..64 cover the largest unit of 8 bytes;
        // a probe beyond the actual unit size is refused later.
        std::optional<uint64_t> number = ParseWholeNumber(key.substr(5));
        if (number && *number >= 1 && *number <= 64) {
            fields.Probes.push_back({static_cast<int>(*number - 1), std::string(value)});
        }
    } else if (StartsWithNoCase(key, "analog")) {
        // Any key starting with "analog" marks analog channels as present.
        fields.AnalogCount = std::max(fields.AnalogCount, 1);
    }
}

}  // namespace

std::optional<uint64_t> ParseSampleRate(std::string_view text) {
    text = Trim(text);
    size_t numberEnd = 0;
    // The number is the leading digits and dots: "12.5 MHz" gives numberEnd 4, value 12.5 and unit
    // "MHz".
    while (numberEnd < text.size() &&
           (std::isdigit(static_cast<unsigned char>(text[numberEnd])) || text[numberEnd] == '.')) {
        ++numberEnd;
    }
    if (numberEnd == 0) return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + numberEnd, value);
    // from_chars must use up the whole digit-and-dot run, so "1.2.3" is refused rather than read
    // as 1.2.
    if (error != std::errc() || end != text.data() + numberEnd) return std::nullopt;
    std::string_view unit = Trim(text.substr(numberEnd));
    double scale = 1;
    // A unit starting with k, m or g, in either case, is taken as a decimal prefix followed by the
    // rest of the unit.
    if (!unit.empty() && std::strchr("kKmMgG", unit[0]) != nullptr && !EqualsNoCase(unit, "hz")) {
        char prefix = static_cast<char>(std::tolower(static_cast<unsigned char>(unit[0])));
        // sigrok writes "M" for mega; a lower-case m would be milli and is not a sample rate.
        if (unit[0] == 'm') return std::nullopt;
        // The prefix is lower-cased here, so "k"/"K" give 1e3, "M" gives 1e6, and "g"/"G" give
        // 1e9.
        scale = prefix == 'k' ? 1e3 : prefix == 'm' ? 1e6 : 1e9;
        unit = unit.substr(1);
    }
    // After the prefix only nothing or "Hz" in any case may remain: "1 M" and "1 MHz" pass, "1
    // MS/s" does not.
    if (!unit.empty() && !EqualsNoCase(unit, "hz")) return std::nullopt;
    double hz = value * scale;
    // The negated test also refuses NaN; rates below 1 Hz or above 1e13 Hz are refused.
    if (!(hz >= 1) || hz > 1e13) return std::nullopt;
    // Rounded to the nearest hertz: "12.5 MHz" gives 12,500,000.
    return static_cast<uint64_t>(hz + 0.5);
}

SigrokMetadataResult ParseSigrokMetadata(std::string_view text) {
    MetadataFields fields;
    for (std::string_view line : SplitLines(text)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            // Only the first device is read; a session of several devices is rare.
            bool device = StartsWithNoCase(line, "[device");
            // Any later section header, whether another device or not, ends the reading of keys.
            fields.InDevice = device && !fields.SeenDevice;
            fields.SeenDevice = fields.SeenDevice || device;
            continue;
        }
        size_t equals = line.find('=');
        // Lines outside the first device section and lines without '=' are skipped.
        if (!fields.InDevice || equals == std::string_view::npos) continue;
        TakeDeviceKey(fields, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
    SigrokMetadataResult result;
    if (!fields.SeenDevice) {
        result.Problem = "the metadata names no device";
        return result;
    }
    // Without probes or a capture file there is no logic data; the analog flag only chooses the
    // wording of the problem.
    if (fields.Probes.empty() || fields.CaptureFile.empty()) {
        result.Problem = fields.AnalogCount > 0 ? "the session holds only analog channels; a logic channel "
                                                  "recording of the CC line is needed"
                                                : "the session names no logic channel";
        return result;
    }
    if (fields.SampleRate.empty()) {
        result.Problem = "the metadata gives no sample rate";
        return result;
    }
    std::optional<uint64_t> rate = ParseSampleRate(fields.SampleRate);
    if (!rate) {
        result.Problem = "the sample rate \"" + fields.SampleRate + "\" is not a rate";
        return result;
    }
    std::optional<uint64_t> unitSize = ParseWholeNumber(fields.UnitSize);
    // Unit sizes of 1 to 8 bytes are accepted, matching the 64 probe bits.
    if (!unitSize || *unitSize < 1 || *unitSize > 8) {
        result.Problem = "the unit size \"" + fields.UnitSize + "\" is not 1 to 8 bytes";
        return result;
    }
    for (const SigrokProbe& probe : fields.Probes) {
        // Every probe bit must lie inside the unit: with a unit of 1 byte, bits 0..7 are allowed,
        // and probe9 (bit 8) is refused.
        if (probe.Bit >= static_cast<int>(*unitSize) * 8) {
            result.Problem = "probe " + std::to_string(probe.Bit + 1) + " (" + probe.Name +
                             ") lies beyond the unit size of " + std::to_string(*unitSize) + " bytes";
            return result;
        }
    }
    // Sorted by bit, so the channels come out in probe order whatever order the metadata listed
    // them in.
    std::sort(fields.Probes.begin(), fields.Probes.end(),
              [](const SigrokProbe& a, const SigrokProbe& b) { return a.Bit < b.Bit; });
    result.Metadata = SigrokMetadata{*rate, static_cast<int>(*unitSize), fields.CaptureFile,
                                     fields.AnalogCount, std::move(fields.Probes)};
    return result;
}

SampleChangeCollector::SampleChangeCollector(int unitSize, const std::vector<SigrokProbe>& probes,
                                             uint64_t rate)
    : unitSize_(unitSize),
      toTicks_(rate),
      probes_(probes),
      previous_(static_cast<size_t>(unitSize)),
      partial_(static_cast<size_t>(unitSize)) {
    // One channel per probe, in the same order, so probes_[i] and channels_[i] stay paired. Each
    // channel starts with no changes and not dropped.
    for (const SigrokProbe& probe : probes_) channels_.push_back({probe.Name, 0, {}, false, false});
    UpdateWatched();
}

void SampleChangeCollector::UpdateWatched() {
    // Must be called after any Dropped flag changes; the feeds look only at watched_ and
    // watchedMask_.
    watched_.clear();
    watchedMask_ = 0;
    for (size_t i = 0; i < probes_.size(); ++i) {
        if (channels_[i].Dropped) continue;
        watched_.push_back(i);
        // The mask holds the bits of the watched probes; the fast paths compare only these bits.
        if (probes_[i].Bit < 64) watchedMask_ |= uint64_t{1} << probes_[i].Bit;
    }
}

void SampleChangeCollector::Sample(const uint8_t* unit) {
    // The first sample records no change: it sets the initial level of every probe, the dropped
    // ones included.
    if (samples_ == 0) {
        for (size_t i = 0; i < probes_.size(); ++i) {
            channels_[i].InitialLevel = (unit[probes_[i].Bit / 8] >> (probes_[i].Bit % 8)) & 1;
        }
    } else if (std::memcmp(unit, previous_.data(), previous_.size()) != 0) {
        for (size_t i : watched_) {
            int byte = probes_[i].Bit / 8;
            int bit = probes_[i].Bit % 8;
            if (((unit[byte] ^ previous_[static_cast<size_t>(byte)]) >> bit & 1) == 0) continue;
            LogicChannel& channel = channels_[i];
            if (channel.Changes.size() < kMaxChannelChanges) {
                // The change is stamped with the sample's index, converted to ticks by toTicks_.
                channel.Changes.push_back(toTicks_(samples_));
            } else {
                // Past the cap, further changes are dropped and the channel is only marked
                // Overflowed.
                channel.Overflowed = true;
            }
        }
    }
    std::memcpy(previous_.data(), unit, previous_.size());
    ++samples_;
}

namespace {

// Moves i (a byte offset, on a unit) to the first unit of p[i..n) whose watched bits differ from
// previous, 32 bytes at a time; false when none differs before the last whole step. same and mask
// repeat the previous unit and the watched bits over 16 bytes.
#if defined(__SSE2__)
bool FindChangedUnitIn32ByteSteps(const uint8_t* p, size_t n, size_t& i, size_t unit, __m128i same,
                                  __m128i mask) {
    // Each byte is XORed with the repeated previous unit and masked to watched bits; a zero byte
    // has not changed.
    const __m128i zero = _mm_setzero_si128();
    for (; i + 32 <= n; i += 32) {
        __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
        __m128i lowDifference = _mm_and_si128(_mm_xor_si128(low, same), mask);
        __m128i highDifference = _mm_and_si128(_mm_xor_si128(high, same), mask);
        // One bit per byte over the 32 bytes: the low 16 come from the first load and the high 16
        // from the second. A set bit means that byte is unchanged.
        auto unchanged = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(lowDifference, zero))) |
                         static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(highDifference, zero))) << 16;
        if (unchanged != 0xFFFFFFFFu) {
            // The first changed byte is rounded down to its unit's start: with unit 4, byte 13
            // gives i += 12.
            const auto byte = static_cast<size_t>(std::countr_zero(~unchanged));
            i += byte - byte % unit;
            return true;
        }
    }
    return false;
}
#endif

// Moves i to the first sample of p[i..n) whose watched bits differ from previous, 32 samples at a
// time; false when none differs before the last whole step (i is then where the steps ended).
bool FindChangeIn32ByteSteps(const uint8_t* p, size_t n, size_t& i, uint8_t previous, uint8_t watched) {
#if defined(__SSE2__)
    // For single-byte units, same and mask are the previous byte and the watched bits repeated 16
    // times.
    return FindChangedUnitIn32ByteSteps(p, n, i, 1, _mm_set1_epi8(static_cast<char>(previous)),
                                        _mm_set1_epi8(static_cast<char>(watched)));
#else
    (void)p, (void)n, (void)i, (void)previous, (void)watched;
    // Without SSE2, no step is taken and i is left as it was, so the callers fall back to their
    // narrower loops.
    return false;
#endif
}

}  // namespace

// The common case of one byte per sample: eight samples are compared at a time, and the first one
// in which a watched probe changed is found from the lowest set bit of the difference.
void SampleChangeCollector::FeedSingleByteUnits(std::span<const uint8_t> bytes) {
    const uint8_t* p = bytes.data();
    const size_t n = bytes.size();
    size_t i = 0;
    // The very first sample goes through Sample to set the initial levels; the search then starts
    // at byte 1.
    if (samples_ == 0 && n > 0) Sample(p + i++);
    // Sample has already counted byte 0 when it ran here, so i is subtracted: a fresh collector
    // gives samples_ 1, i 1, first 0.
    const uint64_t first = samples_ - i;  // sample number of bytes[0]
    const auto watched = static_cast<uint8_t>(watchedMask_);
    // Multiplying by 0x0101010101010101 repeats the byte in all eight lanes of the word.
    const uint64_t mask = uint64_t{watched} * 0x0101010101010101ULL;
    uint8_t previous = previous_[0];
    while (i < n) {
        // Recomputed on each pass, because previous changes after every change found.
        const uint64_t same = uint64_t{previous} * 0x0101010101010101ULL;
        bool found = FindChangeIn32ByteSteps(p, n, i, previous, watched);
        // Eight bytes at a time for what the 32-byte steps left, or for everything without SSE2.
        for (; !found && i + 8 <= n; i += 8) {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (uint64_t difference = (word ^ same) & mask; difference != 0) {
                // On a little-endian machine the lowest set bit lies in the earliest byte, so
                // dividing its position by 8 gives that byte's offset.
                i += static_cast<size_t>(std::countr_zero(difference) / 8);
                found = true;
                break;
            }
        }
        if (!found) {
            while (i < n && ((p[i] ^ previous) & watched) == 0) ++i;
            if (i == n) break;
        }
        // Every watched probe whose bit differs records a change at sample first + i.
        const uint8_t changed = (p[i] ^ previous) & watched;
        for (size_t k : watched_) {
            if ((changed >> probes_[k].Bit & 1) == 0) continue;
            LogicChannel& channel = channels_[k];
            if (channel.Changes.size() < kMaxChannelChanges) {
                channel.Changes.push_back(toTicks_(first + i));
            } else {
                channel.Overflowed = true;
            }
        }
        // Previous takes the whole byte, unwatched bits included, so later comparisons are made
        // against the actual last sample.
        previous = p[i++];
    }
    previous_[0] = previous;
    // Advanced by the whole block, since every byte was a sample.
    samples_ = first + n;
}

void SampleChangeCollector::TakeChange(size_t probe, uint64_t sample) {
    LogicChannel& channel = channels_[probe];
    if (channel.Changes.size() < kMaxChannelChanges) {
        channel.Changes.push_back(toTicks_(sample));
    } else {
        channel.Overflowed = true;
    }
}

namespace {

#if defined(__SSE2__)
template <class Unit>
__m128i Repeated(Unit value) {
    // Fills a 128-bit register with the unit repeated; 8-byte units take the last line.
    if constexpr (sizeof(Unit) == 2) return _mm_set1_epi16(static_cast<short>(value));
    if constexpr (sizeof(Unit) == 4) return _mm_set1_epi32(static_cast<int>(value));
    return _mm_set1_epi64x(static_cast<long long>(value));
}
#endif

}  // namespace

template <class Unit>
void SampleChangeCollector::FeedWordUnits(std::span<const uint8_t> bytes) {
    constexpr size_t unit = sizeof(Unit);
    const uint8_t* p = bytes.data();
    // Any bytes past the last whole unit are ignored here; Feed passes only whole units.
    const size_t n = bytes.size() - bytes.size() % unit;
    size_t i = 0;
    if (samples_ == 0 && n > 0) {
        Sample(p);
        i = unit;
    }
    // As in the single-byte path: an initial Sample has already counted the first unit.
    const uint64_t first = samples_ - i / unit;  // sample number of bytes[0]
    // Only the low bits fit, but every probe bit lies inside the unit, as the metadata check
    // requires.
    const auto watched = static_cast<Unit>(watchedMask_);
    Unit previous;
    std::memcpy(&previous, previous_.data(), unit);
    auto unitAt = [p](size_t at) {
        Unit value;
        std::memcpy(&value, p + at, unit);
        return value;
    };
    while (i < n) {
        bool found = false;
#if defined(__SSE2__)
        found = FindChangedUnitIn32ByteSteps(p, n, i, unit, Repeated(previous), Repeated(watched));
#endif
        if (!found) {
            while (i < n && ((unitAt(i) ^ previous) & watched) == 0) i += unit;
            if (i == n) break;
        }
        const Unit now = unitAt(i);
        const Unit changed = (now ^ previous) & watched;
        for (size_t k : watched_) {
            // Changes are recorded through TakeChange, which applies the same cap as the other
            // paths.
            if ((changed >> probes_[k].Bit & 1) != 0) TakeChange(k, first + i / unit);
        }
        previous = now;
        i += unit;
    }
    std::memcpy(previous_.data(), &previous, unit);
    samples_ = first + n / unit;
}

void SampleChangeCollector::Feed(std::span<const uint8_t> bytes) {
    if (unitSize_ == 1) {
        FeedSingleByteUnits(bytes);
        return;
    }
    size_t unit = static_cast<size_t>(unitSize_);
    size_t pos = 0;
    if (partialLength_ > 0) {
        // Only enough bytes to complete the held unit are taken: with unit 3 and 2 bytes held, 1
        // byte is taken and the block continues from pos 1.
        size_t take = std::min(unit - partialLength_, bytes.size());
        std::memcpy(partial_.data() + partialLength_, bytes.data(), take);
        partialLength_ += take;
        pos = take;
        // A block too short to complete the unit leaves it still incomplete, to be finished by the
        // next block.
        if (partialLength_ < unit) return;
        Sample(partial_.data());
        partialLength_ = 0;
    }
    const size_t whole = (bytes.size() - pos) / unit * unit;
    const std::span<const uint8_t> units = bytes.subspan(pos, whole);
    if (unitSize_ == 2) {
        FeedWordUnits<uint16_t>(units);
    } else if (unitSize_ == 4) {
        FeedWordUnits<uint32_t>(units);
    } else if (unitSize_ == 8) {
        FeedWordUnits<uint64_t>(units);
    } else {
        // Units of 3, 5, 6 and 7 bytes have no word type and are compared one unit at a time
        // through Sample.
        for (size_t at = 0; at < whole; at += unit) Sample(units.data() + at);
    }
    pos += whole;
    // The leftover bytes, fewer than one unit, are kept for the next call.
    partialLength_ = bytes.size() - pos;
    std::memcpy(partial_.data(), bytes.data() + pos, partialLength_);
}

std::vector<LogicChannel> SampleChangeCollector::TakeChannels() {
    // Moves the channels out; the collector holds none afterwards.
    return std::move(channels_);
}

// With samples_ nonzero, the stretch's first unit is never taken for initial levels. Since
// previous_ equals that unit, feeding it again records no change. Changes at its own start are
// found by Join.
void SampleChangeCollector::StartStretch(uint64_t firstSample, std::span<const uint8_t> firstUnit) {
    samples_ = stretchStart_ = firstSample;
    stretchFirst_.assign(firstUnit.begin(), firstUnit.end());
    previous_ = stretchFirst_;
}

void SampleChangeCollector::Join(SampleChangeCollector& stretch) {
    // A stretch that saw no sample adds nothing and leaves the counts as they are.
    if (stretch.samples_ == stretch.stretchStart_) return;  // no sample in it
    // When nothing has been collected yet, the stretch is the recording's start, and its initial
    // levels are taken as they are.
    if (samples_ == 0) {
        for (size_t i = 0; i < channels_.size(); ++i)
            channels_[i].InitialLevel = stretch.channels_[i].InitialLevel;
    } else {
        // The seam: this one's last unit against the stretch's first.
        for (size_t k : watched_) {
            const auto byte = static_cast<size_t>(probes_[k].Bit / 8);
            const uint8_t differs = stretch.stretchFirst_[byte] ^ previous_[byte];
            // Members are joined in order, so samples_ here is the stretch's first sample number,
            // and a change across the seam is recorded there.
            if ((differs >> (probes_[k].Bit % 8) & 1) != 0) TakeChange(k, samples_);
        }
    }
    for (size_t k : watched_) {
        LogicChannel& channel = channels_[k];
        const std::vector<int64_t>& found = stretch.channels_[k].Changes;
        // The stretch's changes fill only the room left under the cap: with 10 places left and 25
        // found, 10 are added and the channel is marked Overflowed.
        const size_t room = kMaxChannelChanges - std::min(kMaxChannelChanges, channel.Changes.size());
        channel.Changes.insert(channel.Changes.end(), found.begin(),
                               found.begin() + static_cast<std::ptrdiff_t>(std::min(room, found.size())));
        channel.Overflowed = channel.Overflowed || found.size() > room || stretch.channels_[k].Overflowed;
    }
    // The collector continues from the stretch's end, as if it had scanned the stretch itself.
    previous_ = stretch.previous_;
    samples_ = stretch.samples_;
}

namespace {

constexpr size_t kScanBlock = size_t{256} << 10;  // stays in the second-level cache while scanned
constexpr size_t kMaxVersionBytes = 64;
// Upper bounds for the small members, checked before they are read into memory.
constexpr size_t kMaxMetadataBytes = size_t{1} << 20;

RecordingReadResult Failure(std::string problem) {
    RecordingReadResult result;
    result.Message = std::move(problem);
    return result;
}

// The session's metadata, or the problem: a missing member says the file is no session at all,
// an oversized or damaged one says what is wrong with it.
std::optional<SigrokMetadata> ReadSessionMetadata(zip_t* archive, std::string& problem) {
    MemberText version = ReadSmallMember(archive, "version", kMaxVersionBytes);
    if (!version.Text) {
        problem = version.Missing ? "not a sigrok session (no \"version\" member)" : version.Problem;
        return std::nullopt;
    }
    // Only session versions 1 and 2 are read; the text is trimmed first.
    if (Trim(*version.Text) != "2" && Trim(*version.Text) != "1") {
        problem = "sigrok session version " + std::string(Trim(*version.Text)) + " is not supported";
        return std::nullopt;
    }
    MemberText text = ReadSmallMember(archive, "metadata", kMaxMetadataBytes);
    if (!text.Text) {
        problem = text.Missing ? "not a sigrok session (no \"metadata\" member)" : text.Problem;
        return std::nullopt;
    }
    SigrokMetadataResult parsed = ParseSigrokMetadata(*text.Text);
    if (!parsed.Metadata) problem = parsed.Problem;
    return std::move(parsed.Metadata);
}

std::string UnitMismatch(const std::string& chunk, int unitSize) {
    return "the logic chunk \"" + chunk + "\" does not end on a whole sample of " + std::to_string(unitSize) +
           " bytes (the unit size does not match)";
}

// The channels a stretch's collector leaves out: those dropped by the time its member was inflated.
// Once a stretch had too many changes, the next ones are not tried until more channels are dropped.
class DroppedChannels {
public:
    void Update(const std::vector<LogicChannel>& channels) {
        // Taken on every call because Apply and TooBusy run on the inflating threads while Update
        // runs on the thread that joins the stretches.
        std::lock_guard lock(mutex_);
        std::vector<bool> dropped(channels.size());
        for (size_t i = 0; i < channels.size(); ++i) dropped[i] = channels[i].Dropped;
        // Any change in the set of dropped channels clears tooBusy_, so stretches are tried again
        // now that fewer bits are watched.
        if (dropped != dropped_) tooBusy_ = false;
        dropped_ = std::move(dropped);
    }
    // False when stretches are not worth trying now.
    bool Apply(SampleChangeCollector& collector) {
        std::lock_guard lock(mutex_);
        if (tooBusy_) return false;
        std::vector<LogicChannel>& channels = collector.Channels();
        // The stretch's collector starts out watching exactly the channels dropped in the main
        // collector so far.
        for (size_t i = 0; i < channels.size() && i < dropped_.size(); ++i) channels[i].Dropped = dropped_[i];
        collector.UpdateWatched();
        return true;
    }
    void TooBusy() {
        std::lock_guard lock(mutex_);
        tooBusy_ = true;
    }

private:
    std::mutex mutex_;
    std::vector<bool> dropped_;
    bool tooBusy_ = false;
};

// A stretch holds at most this many changes, and no more than one for every other sample looked
// through (a CC line changes far less often): lines that change on most samples, clocks and channels
// nobody has dropped yet, are left to the reading thread, which tells changesGrew block by block and
// so stops collecting them early. The count is looked at after each piece of the stretch, so that
// little is looked through in vain.
constexpr size_t kMaxStretchChanges = size_t{1} << 18;
constexpr size_t kStretchPiece = size_t{64} << 10;

// With 1-byte units, after the first 64 KiB piece (65,536 units) the limit is 32,768 + 4,096 =
// 36,864 changes.
bool TooManyChanges(SampleChangeCollector& stretch, uint64_t unitsLookedThrough) {
    size_t count = 0;
    for (const LogicChannel& channel : stretch.Channels()) count += channel.Changes.size();
    return count > kMaxStretchChanges || count > unitsLookedThrough / 2 + 4096;
}

// Gives a member's bytes to the collector block by block, telling changesGrew after each; false when
// it asks for no more.
bool FeedInBlocks(std::span<const uint8_t> bytes, SampleChangeCollector& collector,
                  const ChangesGrew& changesGrew) {
    for (size_t at = 0; at < bytes.size(); at += kScanBlock) {
        collector.Feed(bytes.subspan(at, std::min(kScanBlock, bytes.size() - at)));
        if (!changesGrew) continue;
        // A false from changesGrew ends the reading. Otherwise UpdateWatched picks up whatever
        // channels it dropped, before the next block.
        if (!changesGrew(collector.Channels())) return false;
        collector.UpdateWatched();
    }
    return true;
}

// Whole members inflated and looked through side by side: each by the thread that inflated it, with a
// collector of its own for its stretch of samples; the stretches are joined here in member order and
// changesGrew is told after each. A stretch with too many changes is looked through here instead.
// Nothing when a member cannot be held whole.
std::optional<std::string> CollectChangesSideBySide(zip_t* archive, const std::vector<std::string>& chunks,
                                                    const SigrokMetadata& metadata,
                                                    const std::vector<SigrokProbe>& probes,
                                                    SampleChangeCollector& collector,
                                                    const ChangesGrew& changesGrew) {
    std::optional<std::vector<ZipMember>> members = MembersFitWhole(archive, chunks);
    if (!members) return std::nullopt;
    const auto unit = static_cast<uint64_t>(metadata.UnitSize);
    std::vector<uint64_t> firstSample(members->size(), 0);
    // Every member but the last must hold whole units. With unit 2 and sizes 100 and 50, the first
    // samples are 0, 50 and 75.
    for (size_t m = 0; m + 1 < members->size(); ++m) {
        if ((*members)[m].Size % unit != 0) return UnitMismatch(chunks[m], metadata.UnitSize);
        firstSample[m + 1] = firstSample[m] + (*members)[m].Size / unit;
    }
    std::vector<std::optional<SampleChangeCollector>> stretches(members->size());
    DroppedChannels dropped;
    dropped.Update(collector.Channels());
    // Runs on the thread that inflated member m, before the member is handed out by Next.
    auto scan = [&](size_t m, std::span<const uint8_t> bytes) -> std::string {
        if (bytes.size() % unit != 0) return UnitMismatch(chunks[m], metadata.UnitSize);
        SampleChangeCollector& stretch = stretches[m].emplace(metadata.UnitSize, probes, metadata.SampleRate);
        // When stretches are not worth trying, no stretch is left, so the member is scanned on the
        // joining thread instead.
        if (!dropped.Apply(stretch)) {
            stretches[m].reset();
            return {};
        }
        // Members after the first begin mid-recording: the stretch starts at the member's first
        // sample number and uses its first unit as previous.
        if (firstSample[m] > 0 && !bytes.empty()) stretch.StartStretch(firstSample[m], bytes.first(unit));
        for (size_t at = 0; at < bytes.size(); at += kStretchPiece) {
            stretch.Feed(bytes.subspan(at, std::min(kStretchPiece, bytes.size() - at)));
            // Checked after each piece, so a busy member is given up early; it is then scanned on
            // the joining thread, and later stretches are not tried.
            if (TooManyChanges(stretch, (at + kStretchPiece) / unit)) {
                stretches[m].reset();
                dropped.TooBusy();
                break;
            }
        }
        return {};
    };
    MemberInflater inflater(archive, std::move(*members), kInflateThreads, kHeldMembers, scan);
    for (size_t m = 0;; ++m) {
        const std::optional<std::span<const uint8_t>> bytes = inflater.Next();
        if (!bytes) break;
        if (!stretches[m]) {
            // An empty problem, not nothing, so that CollectChanges does not fall back to
            // streaming after a stop.
            if (!FeedInBlocks(*bytes, collector, changesGrew)) return std::string();
        } else {
            collector.Join(*stretches[m]);
            stretches[m].reset();
            if (changesGrew && !changesGrew(collector.Channels())) return std::string();
            collector.UpdateWatched();
        }
        // Later stretches are given the channels dropped up to this member.
        dropped.Update(collector.Channels());
    }
    return inflater.Problem();
}

// Feeds the chunks to the collector, telling changesGrew after each block (or member), until it asks
// for no more. The problem of a damaged chunk, empty when the samples were read.
std::string CollectChanges(zip_t* archive, const std::vector<std::string>& chunks,
                           const SigrokMetadata& metadata, const std::vector<SigrokProbe>& probes,
                           SampleChangeCollector& collector, const ChangesGrew& changesGrew) {
    // Nothing means the members cannot be held whole, so the chunks are streamed instead.
    if (std::optional<std::string> problem =
            CollectChangesSideBySide(archive, chunks, metadata, probes, collector, changesGrew))
        return *problem;
    std::string problem;
    auto visit = [&](std::span<const uint8_t> bytes, size_t chunk, bool chunkEnd) {
        if (chunkEnd) {
            // A chunk must end on a whole sample; a partial unit at a chunk's end means the unit
            // size does not match the data.
            if (collector.WholeUnits()) return true;
            problem = UnitMismatch(chunks[chunk], metadata.UnitSize);
            return false;
        }
        collector.Feed(bytes);
        if (!changesGrew) return true;
        const bool more = changesGrew(collector.Channels());
        collector.UpdateWatched();
        return more;
    };
    std::string readProblem = ReadSessionChunks(archive, chunks, kScanBlock, visit);
    // The unit-size problem comes first: after the visitor stops for it, the read itself returns
    // no problem.
    return problem.empty() ? readProblem : problem;
}

RecordingReadResult ReadSession(zip_t* archive, const std::string& channelName,
                                const ChangesGrew& changesGrew) {
    std::string problem;
    std::optional<SigrokMetadata> metadata = ReadSessionMetadata(archive, problem);
    if (!metadata) return Failure(problem);
    // Sessions sampled below kMinRecordingRate are refused before any chunk is read.
    if (metadata->SampleRate < kMinRecordingRate) {
        return Failure("the sample rate of " + std::to_string(metadata->SampleRate) + " Hz is below " +
                       std::string(kMinRecordingRateText) + ": " + std::string(kRecordingRateLimit));
    }
    std::vector<SigrokProbe> probes = metadata->Probes;
    if (!channelName.empty()) {
        // A named channel keeps only the probes with that name, compared without case; when
        // several match, the first in bit order is kept.
        std::erase_if(probes, [&](const SigrokProbe& p) { return !EqualsNoCase(p.Name, channelName); });
        if (probes.empty()) return Failure("no channel named \"" + channelName + "\" in the session");
        probes.resize(1);
    }
    ChunkList chunks = SessionChunks(archive, metadata->CaptureFile);
    if (!chunks.Problem.empty()) return Failure(chunks.Problem);
    // A session with neither numbered chunks nor an unnumbered one holds no samples.
    if (chunks.Names.empty()) return Failure("the session holds no logic data");
    SampleChangeCollector collector(metadata->UnitSize, probes, metadata->SampleRate);
    problem = CollectChanges(archive, chunks.Names, *metadata, probes, collector, changesGrew);
    if (!problem.empty()) return Failure(problem);
    RecordingReadResult result;
    result.Ok = true;
    result.Recording.Rate = metadata->SampleRate;
    // The end tick comes from the number of samples seen, not from the last change.
    result.Recording.EndTick = RecordingUnitsToTicks(collector.SampleCount(), metadata->SampleRate);
    result.Recording.Channels = collector.TakeChannels();
    return result;
}

}  // namespace

RecordingReadResult ReadSigrokSession(const std::filesystem::path& path, const std::string& channelName,
                                      const ChangesGrew& changesGrew) {
    std::string problem;
    ZipArchive archive = OpenSessionArchive(path, problem);
    if (!archive) return Failure(problem);
    return ReadSession(archive.get(), channelName, changesGrew);
}

RecordingReadResult ReadSigrokSessionBytes(std::span<const uint8_t> bytes, const std::string& channelName,
                                           const ChangesGrew& changesGrew) {
    std::string problem;
    ZipArchive archive = OpenSessionBytes(bytes, problem);
    if (!archive) return Failure(problem);
    return ReadSession(archive.get(), channelName, changesGrew);
}

// Inflates all the chunks and only counts their bytes, collecting no changes. Any failure gives
// nothing.
std::optional<uint64_t> InflateSigrokChunks(const std::filesystem::path& path) {
    std::string problem;
    ZipArchive archive = OpenSessionArchive(path, problem);
    if (!archive) return std::nullopt;
    std::optional<SigrokMetadata> metadata = ReadSessionMetadata(archive.get(), problem);
    if (!metadata) return std::nullopt;
    ChunkList chunks = SessionChunks(archive.get(), metadata->CaptureFile);
    if (!chunks.Problem.empty()) return std::nullopt;
    uint64_t total = 0;
    problem = ReadSessionChunks(archive.get(), chunks.Names, kScanBlock,
                                [&](std::span<const uint8_t> bytes, size_t, bool) {
                                    total += bytes.size();
                                    return true;
                                });
    if (!problem.empty()) return std::nullopt;
    return total;
}

}  // namespace tq
