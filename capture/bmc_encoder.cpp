#include "capture/bmc_encoder.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "capture/capture_record.h"

namespace tq {
namespace {

constexpr std::array<uint8_t, 16> kFourBFiveB = {0x1E, 0x09, 0x14, 0x15, 0x0A, 0x0B, 0x0E, 0x0F,
                                                 0x12, 0x13, 0x16, 0x17, 0x1A, 0x1B, 0x1C, 0x1D};

// The K-codes of the ordered sets, by SopKind 0..6, in the order they are sent.
constexpr std::array<std::array<uint8_t, 4>, 7> kOrderedSets = {{
    {kSymSync1, kSymSync1, kSymSync1, kSymSync2},  // SOP
    {kSymSync1, kSymSync1, kSymSync3, kSymSync3},  // SOP'
    {kSymSync1, kSymSync3, kSymSync1, kSymSync3},  // SOP''
    {kSymSync1, kSymRst2, kSymRst2, kSymSync3},    // SOP'_Debug
    {kSymSync1, kSymRst2, kSymSync3, kSymSync2},   // SOP''_Debug
    {kSymRst1, kSymRst1, kSymRst1, kSymRst2},      // Hard Reset
    {kSymRst1, kSymSync1, kSymRst1, kSymSync3},    // Cable Reset
}};

constexpr int kPreambleBits = 64;
// After the last bit the transmitter drives a closing edge and holds the line before it lets go;
// the hold is longer than a bit, so the closing interval never reads as a bit cell.
constexpr double kHoldTicks = 88.0;
constexpr int32_t kVbusTicks = 10000;

void AppendLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> MessageBytes(const EncodedMessage& m) {
    std::vector<uint8_t> bytes;
    bytes.reserve(2 + 4 * m.Objects.size());
    AppendLittleEndian(bytes, m.Header, 2);
    for (uint32_t object : m.Objects) AppendLittleEndian(bytes, object, 4);
    return bytes;
}

// Data bytes go out low nibble first.
void AppendDataSymbols(std::vector<uint8_t>& symbols, uint32_t value, int nibbles) {
    for (int i = 0; i < nibbles; ++i) symbols.push_back(FourBFiveB((value >> (4 * i)) & 0xF));
}

}  // namespace

uint32_t PdCrc32(const EncodedMessage& m) {
    return PdCrc32(MessageBytes(m));
}

uint8_t FourBFiveB(uint8_t nibble) {
    return kFourBFiveB[nibble & 0xF];
}

CaptureBuilder::CaptureBuilder(uint32_t seed, double jitterTicks)
    : CaptureBuilder(seed, BmcLine{.JitterTicks = jitterTicks}) {}

CaptureBuilder::CaptureBuilder(uint32_t seed, const BmcLine& line) : Random(seed), Line(line) {}

std::vector<uint8_t> CaptureBuilder::MessageSymbols(const EncodedMessage& m) {
    std::vector<uint8_t> symbols;
    symbols.reserve(4 + 4 + 8 * m.Objects.size() + 8 + 1);
    const auto& set = kOrderedSets[static_cast<size_t>(std::clamp(m.SopKind, 0, 4))];
    for (uint8_t code : set) symbols.push_back(code);
    AppendDataSymbols(symbols, m.Header, 4);
    for (uint32_t object : m.Objects) AppendDataSymbols(symbols, object, 8);
    AppendDataSymbols(symbols, PdCrc32(m) ^ m.CrcFlip, 8);
    symbols.push_back(kSymEop);
    return symbols;
}

void CaptureBuilder::AddIdle(int32_t ticks) {
    Time += std::max(ticks, 0);
}

void CaptureBuilder::AddMessage(const EncodedMessage& m) {
    AddSymbols(MessageSymbols(m));
}

void CaptureBuilder::AddReset(int32_t sopKind) {
    const auto& set = kOrderedSets[sopKind == kCableReset ? kCableReset : kHardReset];
    AddSymbols(set);
}

void CaptureBuilder::AddSymbols(std::span<const uint8_t> symbols, bool withPreamble) {
    // A transmission never starts inside the previous one's hold.
    Time = std::max(Time, Edges.back() + kHoldTicks);
    if (withPreamble) AddPreamble();
    for (uint8_t symbol : symbols) AddSymbol(symbol);
    EndTransmission();
}

void CaptureBuilder::AddBits(std::span<const uint8_t> bits) {
    Time = std::max(Time, Edges.back() + kHoldTicks);
    for (uint8_t bit : bits) AddBit(bit);
    EndTransmission();
}

void CaptureBuilder::SetVbus(uint16_t millivolts) {
    const int32_t now = Now();
    if (!VbusChanges.empty() && VbusChanges.back().Tick == now) {
        VbusChanges.back().Millivolts = millivolts;
    } else {
        VbusChanges.push_back({now, millivolts});
    }
}

int32_t CaptureBuilder::Now() const {
    return static_cast<int32_t>(std::lround(Time));
}

std::vector<int32_t> CaptureBuilder::EdgeTimes() const {
    std::vector<int32_t> edges = Edges;
    // An idle line at the end is closed by one more edge, so the capture lasts until now.
    if (Now() > edges.back()) edges.push_back(Now());
    return edges;
}

std::vector<uint8_t> CaptureBuilder::RawData() const {
    const std::vector<int32_t> edges = EdgeTimes();
    std::vector<uint8_t> raw;
    raw.reserve(edges.size() + 64);
    size_t change = 0;
    uint16_t millivolts = 0;
    int32_t nextSample = VbusChanges.empty() ? INT32_MAX : 0;
    auto appendSamplesUpTo = [&](int32_t tick) {
        while (nextSample <= tick) {
            while (change < VbusChanges.size() && VbusChanges[change].Tick <= nextSample) {
                millivolts = VbusChanges[change++].Millivolts;
            }
            AppendVbusRecord(raw, (millivolts + 5u) / 10u);
            nextSample = nextSample > INT32_MAX - kVbusTicks ? INT32_MAX : nextSample + kVbusTicks;
        }
    };
    for (size_t i = 1; i < edges.size(); ++i) {
        appendSamplesUpTo(edges[i] - 1);
        AppendIntervalRecord(raw, static_cast<uint32_t>(edges[i] - edges[i - 1]));
    }
    appendSamplesUpTo(edges.back());
    return raw;
}

TStoredCapture CaptureBuilder::Stored(int32_t ccLine, uint8_t startLevel) const {
    TStoredCapture capture;
    capture.Header.CcLine = ccLine;
    capture.Header.StartLevel = startLevel ? 1 : 0;
    SetNameBytes(capture.Header, "No name");
    capture.Header.FormatByte = 10;
    capture.RawData = RawData();
    if (capture.RawData.size() > static_cast<size_t>(kMaxRawLength)) capture.RawData.resize(kMaxRawLength);
    capture.Header.RawLength = static_cast<int32_t>(capture.RawData.size());
    return capture;
}

void CaptureBuilder::AddEdgeAt(double time) {
    double jitter = 0.0;
    if (Line.JitterTicks > 0.0) {
        // Own mapping of the generator's output, so the same seed gives the same capture everywhere.
        const double unit = static_cast<double>(Random()) / 4294967296.0;  // [0, 1)
        jitter = (2.0 * unit - 1.0) * Line.JitterTicks;
    }
    double at = time + jitter;
    if (Line.SkewTicks != 0.0) {
        // Edge e starts interval e: odd intervals are away from the start level and last longer.
        at += (Edges.size() % 2 ? -0.5 : 0.5) * Line.SkewTicks;
    }
    if (Line.SampleRate > 0.0) {
        const double grid = 10'000'000.0 / Line.SampleRate;
        at = std::round(at / grid) * grid;
    }
    const auto tick = static_cast<int32_t>(std::lround(at));
    Edges.push_back(std::max(tick, Edges.back() + 1));
}

void CaptureBuilder::AddBit(uint8_t bit) {
    const double ticksPerBit = 10'000'000.0 / Line.BitRate;
    AddEdgeAt(Time);
    if (bit) AddEdgeAt(Time + ticksPerBit / 2.0);
    Time += ticksPerBit;
}

void CaptureBuilder::AddPreamble() {
    for (int i = 0; i < kPreambleBits; ++i) AddBit(static_cast<uint8_t>(i & 1));
}

void CaptureBuilder::AddSymbol(uint8_t symbol) {
    for (int i = 0; i < 5; ++i) AddBit((symbol >> i) & 1);
}

void CaptureBuilder::EndTransmission() {
    AddEdgeAt(Time);  // closes the last bit cell
    Time += kHoldTicks;
    // Interval k has the start level when k is even: an odd edge count leaves the line where the
    // transmission found it.
    if (Edges.size() % 2 == 0) {
        AddEdgeAt(Time);
        Time = Edges.back();  // the line is idle from its last edge on
    }
}

}  // namespace tq
