/*
 * Packs bytes into a container that LzhufDecode reads back: the 14-byte head, then one bit stream
 * of symbols. LzhufPack walks the input greedily. At each position it asks MatchFinder for the
 * longest earlier match, then writes either a literal or a match symbol followed by that match's
 * position. EncodeSymbol updates the shared HuffmanTree exactly as DecodeSymbol does after
 * reading, so the two trees stay in step only when symbols are encoded in the order they will be
 * decoded. EncodePosition inverts DecodePosition's table lookup.
 */
#include "misc/lzhuf_pack.h"

#include <array>
#include <memory>

#include "misc/lzhuf_tree.h"

namespace tq {

using namespace lzhuf;

namespace {

// Writes bits most significant first, the order in which BitReader reads them.
class BitWriter {
public:
    explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
    void Bit(int b) {
        byte_ = static_cast<uint8_t>((byte_ << 1) | (b & 1));
        if (++count_ == 8) Flush();
    }
    void Bits(uint32_t value, int n) {
        for (int i = n - 1; i >= 0; --i) Bit(static_cast<int>(value >> i) & 1);
    }
    // Pads the last byte with zeros. The decoder stops at the decoded size and never reads these
    // bits.
    void Finish() {
        while (count_ != 0) Bit(0);
    }

private:
    void Flush() {
        out_.push_back(byte_);
        byte_ = 0;
        count_ = 0;
    }
    std::vector<uint8_t>& out_;
    uint8_t byte_ = 0;
    int count_ = 0;
};

// The path from the root to the symbol's leaf, as the decoder walks it.
void EncodeSymbol(HuffmanTree& tree, BitWriter& bits, int c) {
    std::array<int, kTreeSize> path;
    int depth = 0;
    // Starts at the node that holds the symbol's leaf and climbs to a child of the root. Siblings
    // sit at adjacent indices, so each difference is 0 or 1. Bits are collected leaf first and
    // written in reverse.
    for (int n = tree.Parent(c + kTreeSize);; n = tree.Parent(n)) {
        // The bit that leads from the parent to this node: its first or its second child.
        path[depth++] = n - tree.Son(tree.Parent(n));
        if (tree.Parent(n) == kRoot) break;
    }
    for (int i = depth - 1; i >= 0; --i) bits.Bit(path[i]);
    // The tree is updated after the code is written, because the decoder updates only after
    // reading the symbol.
    tree.Update(c);
}

struct PositionCodes {
    std::array<uint8_t, 64> First{};  // first table index of each upper-six-bit code
    std::array<uint8_t, 64> Bits{};
};

const PositionCodes& EncodingCodes() {
    static const PositionCodes codes = [] {
        PositionCodes p;
        const PositionTables& t = DecodingTables();
        // Walking downward leaves in First the lowest table index of each code. Shifting that
        // index right by 8 - Bits gives the code's own bits.
        for (int i = 255; i >= 0; --i) {
            p.First[t.Code[i]] = static_cast<uint8_t>(i);
            p.Bits[t.Code[i]] = t.Length[i];
        }
        return p;
    }();
    return codes;
}

void EncodePosition(BitWriter& bits, int position) {
    const PositionCodes& codes = EncodingCodes();
    int upper = position >> 6;
    // Example: position 100 has upper 1 and lower 36. Code 1 is the first 4-bit code with First
    // 32, so 32 >> 4 is written as 0010, followed by 100100. The decoder reads byte 00101001 (41),
    // finds Code 1 and Length 4, reads two more bits and keeps 36 in the low six.
    bits.Bits(codes.First[upper] >> (8 - codes.Bits[upper]), codes.Bits[upper]);
    bits.Bits(static_cast<uint32_t>(position & 0x3F), 6);
}

// Finds matches in the byte stream as the decoder's ring sees it: kFirstWritePosition bytes of
// kRingFill, then the input. Hash chains over three-byte prefixes.
class MatchFinder {
public:
    explicit MatchFinder(std::span<const uint8_t> input)
        : text_(kFirstWritePosition + input.size(), kRingFill) {
        std::copy(input.begin(), input.end(), text_.begin() + kFirstWritePosition);
        head_.fill(-1);
        previous_.assign(text_.size(), -1);
        // The fill is indexed too, so early input can match the spaces that the decoder's ring
        // starts with.
        for (size_t i = 0; i + 3 <= static_cast<size_t>(kFirstWritePosition); ++i) Insert(i);
    }

    size_t Size() const { return text_.size(); }
    uint8_t At(size_t i) const { return text_[i]; }

    // Longest match (length, distance) for position `at`; length 0 when none of 3 or more.
    std::pair<int, int> Longest(size_t at) const {
        int best = 0;
        int bestDistance = 0;
        if (at + 3 > text_.size()) return {0, 0};
        // A match is capped at 60 bytes and at the end of the input.
        const int limit = static_cast<int>(std::min<size_t>(kLongestMatch, text_.size() - at));
        int chain = kChainDepth;
        for (long p = head_[Hash(at)]; p >= 0 && chain-- > 0; p = previous_[p]) {
            long distance = static_cast<long>(at) - p;
            // Chains run from the newest position to the oldest, so once one position is too far
            // back all later ones are as well.
            if (distance > kMaxDistance) break;
            int n = 0;
            while (n < limit && text_[p + n] == text_[at + n]) ++n;
            if (n > best) {
                best = n;
                bestDistance = static_cast<int>(distance);
                if (n == limit) break;
            }
        }
        // Lengths below 3 have no match symbol, because MatchSymbol covers only 3 to 60.
        return best >= kThreshold + 1 ? std::pair{best, bestDistance} : std::pair{0, 0};
    }

    void Insert(size_t at) {
        if (at + 3 > text_.size()) return;
        size_t h = Hash(at);
        previous_[at] = head_[h];
        head_[h] = static_cast<long>(at);
    }

private:
    static constexpr int kChainDepth = 256;
    static constexpr long kMaxDistance = kRingSize - 1;
    size_t Hash(size_t at) const {
        return ((text_[at] << 10) ^ (text_[at + 1] << 5) ^ text_[at + 2]) & (kHashSize - 1);
    }
    static constexpr size_t kHashSize = 1 << 15;
    std::vector<uint8_t> text_;
    std::array<long, kHashSize> head_;
    std::vector<long> previous_;
};

}  // namespace

std::vector<uint8_t> LzhufPack(std::span<const uint8_t> bytes) {
    std::vector<uint8_t> out(10, 0);
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    // The decoded size is written little-endian after ten zero bytes. Empty input gets just this
    // head, which the decoder treats as size 0.
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(size >> (8 * i)));
    if (bytes.empty()) return out;

    auto tree = std::make_unique<HuffmanTree>();
    tree->Start();
    auto finder = std::make_unique<MatchFinder>(bytes);
    BitWriter bits(out);
    size_t at = kFirstWritePosition;
    while (at < finder->Size()) {
        auto [length, distance] = finder->Longest(at);
        if (length == 0) {
            EncodeSymbol(*tree, bits, finder->At(at));
            length = 1;
        } else {
            EncodeSymbol(*tree, bits, MatchSymbol(length));
            // The decoder subtracts one more, so distance 1 (the previous byte) is sent as 0.
            EncodePosition(bits, distance - 1);
        }
        // Every covered position is indexed, including those inside a match, so later matches can
        // start anywhere.
        for (int k = 0; k < length; ++k) finder->Insert(at + k);
        at += static_cast<size_t>(length);
    }
    bits.Finish();
    return out;
}

}  // namespace tq
