#pragma once
// sigrok session files (.sr, format version 2): a zip archive holding "version", a "metadata"
// profile naming the sample rate, the probes and the unit size, and the logic data in chunks
// "<capturefile>-1", "<capturefile>-2", ... (or one "<capturefile>" in older files).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interchange/logic_recording.h"

namespace tq {

struct SigrokProbe {
    int Bit = 0;  // bit of a sample unit (probe N is bit N - 1)
    std::string Name;
};

struct SigrokMetadata {
    uint64_t SampleRate = 0;
    int UnitSize = 0;
    std::string CaptureFile;  // chunk name prefix
    int AnalogCount = 0;
    std::vector<SigrokProbe> Probes;
};

struct SigrokMetadataResult {
    std::optional<SigrokMetadata> Metadata;
    std::string Problem;  // what is wrong when Metadata is empty
};

// Reads the metadata profile of the first device; checks the rate, the unit size and the probes.
SigrokMetadataResult ParseSigrokMetadata(std::string_view text);

// "24 MHz", "1.5MHz", "250 kHz", "12000000" -> Hz; nothing for text that is not a rate.
std::optional<uint64_t> ParseSampleRate(std::string_view text);

// Collects the level changes of the chosen probes from sample units fed in pieces of any length, as
// ticks at the given sample rate.
class SampleChangeCollector {
public:
    SampleChangeCollector(int unitSize, const std::vector<SigrokProbe>& probes, uint64_t rate);
    void Feed(std::span<const uint8_t> bytes);
    // True when the bytes fed so far end on a whole sample unit.
    bool WholeUnits() const { return partialLength_ == 0; }
    uint64_t SampleCount() const { return samples_; }
    std::vector<LogicChannel>& Channels() { return channels_; }
    // Stops collecting the changes of the channels marked Dropped.
    void UpdateWatched();
    std::vector<LogicChannel> TakeChannels();

    // Stretches of the samples collected side by side: a collector for the stretch that begins at
    // sample firstSample (> 0), whose first unit is firstUnit, finds the changes within the stretch;
    // the collector of everything before it then joins it, adding the change at the seam. The
    // stretch's collector watches no channel that this one has dropped by then.
    void StartStretch(uint64_t firstSample, std::span<const uint8_t> firstUnit);
    void Join(SampleChangeCollector& stretch);

private:
    void Sample(const uint8_t* unit);
    void FeedSingleByteUnits(std::span<const uint8_t> bytes);
    // Units of 2, 4 or 8 bytes (Unit), whole ones only: compared many at a time under the watched mask.
    template <class Unit>
    void FeedWordUnits(std::span<const uint8_t> bytes);
    void TakeChange(size_t probe, uint64_t sample);

    int unitSize_;
    UnitsToTicks toTicks_;
    std::vector<SigrokProbe> probes_;
    std::vector<size_t> watched_;  // the probes whose changes are collected
    std::vector<LogicChannel> channels_;
    std::vector<uint8_t> previous_;
    std::vector<uint8_t> partial_;
    size_t partialLength_ = 0;
    uint64_t samples_ = 0;
    uint64_t stretchStart_ = 0;          // the first sample (StartStretch)
    std::vector<uint8_t> stretchFirst_;  // and its unit
    uint64_t watchedMask_ = 0;           // probes watched, as bits of the first 8 bytes of a unit
};

// Reads a session file; channelName, when given, keeps only that probe (case-insensitive).
// changesGrew is told the changes after each block of samples, on the thread that reads them, while
// the next blocks are inflated: work on the changes read so far overlaps the reading.
RecordingReadResult ReadSigrokSession(const std::filesystem::path& path, const std::string& channelName = {},
                                      const ChangesGrew& changesGrew = {});

// The same for a session held in memory.
RecordingReadResult ReadSigrokSessionBytes(std::span<const uint8_t> bytes,
                                           const std::string& channelName = {},
                                           const ChangesGrew& changesGrew = {});

// Only inflates every logic chunk of a session and counts the bytes: the floor a reader cannot beat.
std::optional<uint64_t> InflateSigrokChunks(const std::filesystem::path& path);

}  // namespace tq
