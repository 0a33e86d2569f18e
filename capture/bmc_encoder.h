#pragma once
// The test signal source: PD messages and resets encoded as the instrument records them on the CC
// line (4b5b symbols, BMC at 300 kbit/s or the rate of a given transmitter, edge times in ticks of
// 0.1 us), with a real CRC-32. The virtual instrument and the decoder's tests and benchmarks build
// their captures with it.
#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "capture/stored_capture.h"
#include "pd/pd_crc.h"

namespace tq {

// One PD message as sent: SopKind 0..4 (SOP, SOP', SOP'', SOP'_Debug, SOP''_Debug); the number of
// Objects must match bits 14..12 of Header. A simulated bench also plans a Hard Reset (SopKind 5) as
// one: its ordered set alone goes on the line (CaptureBuilder::AddReset).
struct EncodedMessage {
    int32_t SopKind = 0;
    uint16_t Header = 0;
    std::vector<uint32_t> Objects;
    uint32_t CrcFlip = 0;  // bits flipped in the CRC word as sent: a message damaged on the line
};

// USB PD CRC-32 over a message's header and objects (PdCrc32 over bytes: pd/pd_crc.h).
uint32_t PdCrc32(const EncodedMessage& m);

// How a transmitter and the recording shape the line: a real transmitter's bit rate lies anywhere in
// 270-330 kbit/s, its two levels last unequally (the driver's rising and falling edges differ), its
// edges jitter, and a logic analyser puts every edge on its sample grid.
struct BmcLine {
    double BitRate = 300'000.0;  // bit/s
    // Every interval with the line away from its start level lasts this much longer, every other
    // one this much shorter (half cells of 12.7 and 20.7 ticks at 300 kbit/s for 4).
    double SkewTicks = 0.0;
    double JitterTicks = 0.0;  // uniform in [-JitterTicks, +JitterTicks] per edge
    double SampleRate = 0.0;   // Hz of the analyser's sample grid; 0: edges only rounded to ticks
};

// The 5-bit line symbols (first transmitted bit = bit 0).
inline constexpr uint8_t kSymSync1 = 24;
inline constexpr uint8_t kSymSync2 = 17;
inline constexpr uint8_t kSymSync3 = 6;
inline constexpr uint8_t kSymRst1 = 7;
inline constexpr uint8_t kSymRst2 = 25;
inline constexpr uint8_t kSymEop = 13;
// The 5-bit symbol of a data nibble 0..15.
uint8_t FourBFiveB(uint8_t nibble);

// Builds a capture: BMC at 300 kbit/s (or the line's rate) in ticks of 0.1 us. Time is kept
// fractional so that the bit rate is exact; edges are rounded to whole ticks. Jitter moves every edge
// by a uniform amount in [-jitterTicks, +jitterTicks] from a seeded generator, so a builder is
// deterministic.
class CaptureBuilder {
public:
    static constexpr double kTicksPerBit = 10'000'000.0 / 300'000.0;  // 33.33 ticks

    explicit CaptureBuilder(uint32_t seed = 1, double jitterTicks = 0.0);
    CaptureBuilder(uint32_t seed, const BmcLine& line);

    // The line of the transmissions from now on.
    void SetLine(const BmcLine& line) { Line = line; }

    // The line stays at its level for ticks (one long interval, merged with the next edge). A
    // capture record holds at most 2^30 - 1 ticks (107 s) between two edges.
    void AddIdle(int32_t ticks);
    // Preamble (64 bits), SOP ordered set, header, objects, CRC, EOP; 4b5b and BMC. The object
    // count is not checked against the header, so a test can send a mismatch. After the EOP the
    // line gets a closing edge, is held for 88 ticks and returns to its idle level.
    void AddMessage(const EncodedMessage& m);
    // 5 = Hard Reset, 6 = Cable Reset: preamble and the four K-codes of the ordered set.
    void AddReset(int32_t sopKind);
    // Sends the preamble and then the given 5-bit symbols as they stand (for broken messages).
    void AddSymbols(std::span<const uint8_t> symbols, bool withPreamble = true);
    // Sends raw BMC bits (0 or 1) as they stand.
    void AddBits(std::span<const uint8_t> bits);
    // VBUS value from now on; a VBUS record every 10,000 ticks from tick 0.
    void SetVbus(uint16_t millivolts);

    // Current time in ticks.
    int32_t Now() const;
    // Cumulative edge times, [0] = 0.
    std::vector<int32_t> EdgeTimes() const;
    // Number of edge times so far (without the closing edge EdgeTimes adds after an idle end).
    size_t EdgeCount() const { return Edges.size(); }
    // Coded records, VBUS records interleaved at their time.
    std::vector<uint8_t> RawData() const;
    // Header: Name "No name", FormatByte 10, RawLength, RawData.
    TStoredCapture Stored(int32_t ccLine, uint8_t startLevel = 0) const;

    // The 5-bit symbols of a message: SOP ordered set, header, objects, CRC, EOP (no preamble).
    static std::vector<uint8_t> MessageSymbols(const EncodedMessage& m);

private:
    void AddEdgeAt(double time);
    void AddBit(uint8_t bit);
    void AddPreamble();
    void AddSymbol(uint8_t symbol);
    void EndTransmission();

    std::mt19937 Random;
    BmcLine Line;
    double Time = 0.0;              // exact time of the line now
    std::vector<int32_t> Edges{0};  // rounded, jittered edge times
    struct VbusChange {
        int32_t Tick;
        uint16_t Millivolts;
    };
    std::vector<VbusChange> VbusChanges;
};

}  // namespace tq
