#pragma once
// The adaptive Huffman tree and the position tables that the LZHUF decoder and packer share. The
// packer must move the tree exactly as the decoder does, so both use this one implementation.
#include <array>
#include <cstdint>

namespace tq::lzhuf {

inline constexpr int kRingSize = 4096;
inline constexpr int kLongestMatch = 60;
inline constexpr int kThreshold = 2;
inline constexpr int kSymbolCount = 256 - kThreshold + kLongestMatch;  // 314
inline constexpr int kTreeSize = 2 * kSymbolCount - 1;                 // 627
inline constexpr int kRoot = kTreeSize - 1;                            // 626
inline constexpr uint32_t kFrequencyLimit = 0x8000;
inline constexpr uint8_t kRingFill = 0x20;
inline constexpr int kFirstWritePosition = kRingSize - kLongestMatch;  // 4036

// Match symbol for a copy of `length` bytes (3..60), and back.
constexpr int MatchSymbol(int length) {
    return length + 253;
}
constexpr int MatchLength(int symbol) {
    return symbol - 253;
}

class HuffmanTree {
public:
    // Every leaf at frequency 1, internal nodes built pairwise in order.
    void Start();
    // Counts one more occurrence of symbol c and restores the sibling order (rebuilding with
    // halved frequencies first when the root has reached the limit).
    void Update(int c);

    // Child index stored for node n: an internal node below kTreeSize, a leaf as kTreeSize + symbol.
    int Son(int n) const { return son_[n]; }
    // Parent of node n, or of leaf symbol c at Parent(kTreeSize + c).
    int Parent(int n) const { return parent_[n]; }

private:
    void Rebuild();

    std::array<uint32_t, kTreeSize + 1> freq_{};
    std::array<int, kTreeSize + kSymbolCount> parent_{};
    std::array<int, kTreeSize> son_{};
};

// The upper six bits of a match position are coded by these tables, indexed by the first eight
// bits read for the position.
struct PositionTables {
    std::array<uint8_t, 256> Code{};    // upper six bits
    std::array<uint8_t, 256> Length{};  // bits the code takes, 3..8
};
const PositionTables& DecodingTables();

}  // namespace tq::lzhuf
