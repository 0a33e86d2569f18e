/*
 * Keeps an adaptive Huffman tree in three arrays, with frequencies ascending by node index.
 * Siblings are stored at adjacent indices, so a node's son_ entry names its first child and the
 * second child is the next index. Start builds the initial tree. Update counts one symbol and
 * swaps nodes to keep the order, calling Rebuild first once the root reaches the limit.
 * DecodingTables builds the position tables once, on first use.
 */
#include "misc/lzhuf_tree.h"

#include <algorithm>

namespace tq::lzhuf {

void HuffmanTree::Start() {
    for (int i = 0; i < kSymbolCount; ++i) {
        freq_[i] = 1;
        son_[i] = i + kTreeSize;
        parent_[i + kTreeSize] = i;
    }
    for (int i = 0, j = kSymbolCount; j <= kRoot; i += 2, ++j) {
        freq_[j] = freq_[i] + freq_[i + 1];
        son_[j] = i;
        parent_[i] = parent_[i + 1] = j;
    }
    freq_[kTreeSize] = 0xFFFF;  // sentinel: nothing is ever exchanged past the root
    // The root's parent is 0, and that value ends Update's climb.
    parent_[kRoot] = 0;
}

void HuffmanTree::Rebuild() {
    // Leaves to the front, in node order, with halved frequencies.
    int j = 0;
    for (int i = 0; i < kTreeSize; ++i) {
        if (son_[i] >= kTreeSize) {
            // Rounding up keeps every leaf frequency at 1 or more, since (1 + 1) / 2 is 1.
            freq_[j] = (freq_[i] + 1) / 2;
            son_[j] = son_[i];
            ++j;
        }
    }
    // Internal nodes pairwise, each inserted after the last node that is not more frequent.
    for (int i = 0, n = kSymbolCount; n < kTreeSize; i += 2, ++n) {
        uint32_t f = freq_[i] + freq_[i + 1];
        int k = n - 1;
        while (f < freq_[k]) --k;
        ++k;
        std::copy_backward(freq_.begin() + k, freq_.begin() + n, freq_.begin() + n + 1);
        std::copy_backward(son_.begin() + k, son_.begin() + n, son_.begin() + n + 1);
        freq_[k] = f;
        son_[k] = i;
    }
    for (int i = 0; i < kTreeSize; ++i) {
        int k = son_[i];
        if (k >= kTreeSize) {
            parent_[k] = i;
        } else {
            parent_[k] = parent_[k + 1] = i;
        }
    }
}

void HuffmanTree::Update(int c) {
    if (freq_[kRoot] == kFrequencyLimit) Rebuild();
    int n = parent_[c + kTreeSize];
    do {
        uint32_t f = ++freq_[n];
        int l = n + 1;
        if (f > freq_[l]) {
            // Finds the last node l whose frequency is still below f. The sentinel at kTreeSize
            // stops this search.
            while (f > freq_[++l]) {
            }
            --l;
            freq_[n] = freq_[l];
            freq_[l] = f;

            // Swapping n and l moves whole subtrees. Both children of an internal son get a new
            // parent, while a leaf son has a single parent entry.
            int i = son_[n];
            parent_[i] = l;
            if (i < kTreeSize) parent_[i + 1] = l;
            int j = son_[l];
            son_[l] = i;
            parent_[j] = n;
            if (j < kTreeSize) parent_[j + 1] = n;
            son_[n] = j;
            n = l;
        }
        n = parent_[n];
    } while (n != 0);
}

namespace {

PositionTables MakeTables() {
    // Codes of length L take 2^(8 - L) indices each: 1 code of 3 bits, 3 of 4, 8 of 5, 12 of 6,
    // 24 of 7 and 16 of 8 bits.
    struct Group {
        int Codes;
        int Bits;
    };
    // Together the groups cover all 256 indices (32 + 48 + 64 + 48 + 48 + 16) with 64 codes, one
    // for each value of a position's upper six bits.
    constexpr Group kGroups[] = {{1, 3}, {3, 4}, {8, 5}, {12, 6}, {24, 7}, {16, 8}};
    PositionTables t;
    int index = 0;
    int code = 0;
    for (const Group& g : kGroups) {
        for (int c = 0; c < g.Codes; ++c, ++code) {
            for (int k = 0; k < (1 << (8 - g.Bits)); ++k, ++index) {
                t.Code[index] = static_cast<uint8_t>(code);
                t.Length[index] = static_cast<uint8_t>(g.Bits);
            }
        }
    }
    return t;
}

}  // namespace

const PositionTables& DecodingTables() {
    static const PositionTables tables = MakeTables();
    return tables;
}

}  // namespace tq::lzhuf
