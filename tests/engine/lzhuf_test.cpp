// The LZHUF decoder against the packer, and the decoder's own edge cases on hand-made streams.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "misc/lzhuf.h"
#include "misc/lzhuf_pack.h"

namespace tq {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(random());
    return v;
}

// A container of the given decoded size around a bit stream given as '0'/'1' characters.
std::vector<uint8_t> Container(uint32_t size, const std::string& bitText) {
    std::vector<uint8_t> c(10, 0xEE);  // the reserved bytes are never examined
    for (int i = 0; i < 4; ++i) c.push_back(static_cast<uint8_t>(size >> (8 * i)));
    uint8_t byte = 0;
    int n = 0;
    for (char bit : bitText) {
        byte = static_cast<uint8_t>((byte << 1) | (bit == '1'));
        if (++n == 8) {
            c.push_back(byte);
            byte = n = 0;
        }
    }
    if (n) c.push_back(static_cast<uint8_t>(byte << (8 - n)));
    return c;
}

TEST(Lzhuf, PackedBytesDecodeToTheSameBytes) {
    std::vector<uint8_t> repeated;
    for (int i = 0; i < 40000; ++i) repeated.push_back(static_cast<uint8_t>("TQ-740 PD "[i % 10]));
    std::vector<uint8_t> mixed = Noise(3000, 7);
    mixed.insert(mixed.end(), repeated.begin(), repeated.begin() + 5000);
    mixed.insert(mixed.end(), 70000, 0);
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        Bytes("a"),
        Bytes("   "),
        Bytes("abcabcabcabcabc"),
        repeated,
        Noise(100000, 1),
        mixed,
        // Enough symbols that the tree is rebuilt with halved frequencies several times.
        std::vector<uint8_t>(300000, 'x'),
    };
    for (const auto& input : cases) {
        std::vector<uint8_t> packed = LzhufPack(input);
        std::optional<std::vector<uint8_t>> decoded = DecodeContainer(packed);
        ASSERT_TRUE(decoded) << input.size();
        EXPECT_EQ(*decoded, input) << input.size();
    }
    // Repetition packs small (runs of 60 bytes cost a few bits each).
    EXPECT_LT(LzhufPack(std::vector<uint8_t>(300000, 'x')).size(), 20000u);
}

TEST(Lzhuf, JobReportsSizeRatioAndLeavesOutputAtItsEnd) {
    std::vector<uint8_t> input(1000, 'q');
    std::vector<uint8_t> packed = LzhufPack(input);
    TLzhufJob job;
    LzhufInit(job);
    job.Input = std::make_unique<TMemoryStream>(packed);
    job.Output = std::make_unique<TMemoryStream>();
    ASSERT_TRUE(LzhufDecode(job));
    EXPECT_EQ(job.DecodedSize, 1000u);
    EXPECT_FLOAT_EQ(job.Ratio, static_cast<float>(packed.size()) / 1000.0f);
    EXPECT_EQ(job.Output->Position(), 1000u);
    LzhufRelease(job);
    EXPECT_FALSE(job.Input);
    EXPECT_FALSE(job.Output);
}

TEST(Lzhuf, SizeZeroAndShortHeadsDecodeToNothing) {
    for (const std::vector<uint8_t>& input :
         {std::vector<uint8_t>{}, std::vector<uint8_t>(13, 0xFF), Container(0, "1111111111111111")}) {
        TLzhufJob job;
        LzhufInit(job);
        job.Input = std::make_unique<TMemoryStream>(input);
        job.Output = std::make_unique<TMemoryStream>();
        EXPECT_TRUE(LzhufDecode(job)) << input.size();
        EXPECT_EQ(job.Output->Size(), 0u);
        EXPECT_EQ(job.DecodedSize, 0u);
        EXPECT_FLOAT_EQ(job.Ratio, 1.0f);
    }
}

TEST(Lzhuf, StreamThatEndsBeforeTheDecodedSizeIsRefused) {
    std::vector<uint8_t> input = Noise(20000, 3);
    input.insert(input.end(), 20000, 'z');
    std::vector<uint8_t> packed = LzhufPack(input);
    ASSERT_TRUE(DecodeContainer(packed));
    for (size_t keep : {size_t{14}, size_t{15}, size_t{100}, packed.size() / 2, packed.size() - 1}) {
        // A copy exactly as long as the kept part, so a read past it is a fault the sanitizer sees.
        std::vector<uint8_t> cut(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(keep));
        bool cutShort = false;
        EXPECT_FALSE(DecodeContainer(cut, size_t{1} << 30, &cutShort)) << keep;
        EXPECT_TRUE(cutShort) << keep;
        TLzhufJob job;
        LzhufInit(job);
        job.Input = std::make_unique<TMemoryStream>(cut);
        job.Output = std::make_unique<TMemoryStream>();
        EXPECT_FALSE(LzhufDecode(job)) << keep;
        EXPECT_EQ(job.InputEnded, 1) << keep;
        EXPECT_EQ(job.Failed, 0) << keep;
        EXPECT_LT(job.Output->Size(), input.size()) << keep;
    }
    // Random bytes claiming a large size: they run out long before it, so give no invented bytes.
    std::vector<uint8_t> random = Noise(1 << 16, 11);
    const uint32_t claimed = 64u << 20;
    for (int i = 0; i < 4; ++i) random[kDecodedSizeOffset + i] = static_cast<uint8_t>(claimed >> (8 * i));
    bool cutShort = false;
    EXPECT_FALSE(DecodeContainer(random, size_t{1} << 30, &cutShort));
    EXPECT_TRUE(cutShort);
}

// Hand-made streams in the starting tree: the leaves stand at nodes 0..313 with equal weight, so
// the first symbol's code is its path. Symbol 'A' (65) and the match symbol for length 60 (313).
std::string FirstCode(int symbol) {
    // Starting tree: leaves 0..313 paired into nodes 314.., which pair on up to the root 626. The
    // path is found by walking up the pairs of the initial layout.
    std::vector<int> parent(627);
    std::vector<int> son(627);
    for (int i = 0, j = 314; j <= 626; i += 2, ++j) {
        son[j] = i;
        parent[i] = parent[i + 1] = j;
    }
    std::string bits;
    for (int n = symbol; n != 626; n = parent[n])
        bits.insert(bits.begin(), static_cast<char>('0' + (n - son[parent[n]])));
    return bits;
}

TEST(Lzhuf, RingStartsFilledWithSpaces) {
    // The first symbol a match of 60 at position 0: the source is just before the write position,
    // inside the ring's space fill.
    std::string stream = FirstCode(313) + "00000000" + "0";
    std::optional<std::vector<uint8_t>> decoded = DecodeContainer(Container(60, stream));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, std::vector<uint8_t>(60, ' '));
}

TEST(Lzhuf, OverlappingMatchRepeatsTheBytesJustWritten) {
    // 'A', then one match of 60 at distance 1: 61 times 'A'; the size ends the output.
    std::vector<uint8_t> packed = LzhufPack(std::vector<uint8_t>(61, 'A'));
    std::optional<std::vector<uint8_t>> decoded = DecodeContainer(packed);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, std::vector<uint8_t>(61, 'A'));
    // Two symbols (a literal and one match) and a position: a few bytes of stream at most.
    EXPECT_LE(packed.size(), 14u + 5u);
}

TEST(Lzhuf, SizeTheOutputCannotTakeFails) {
    std::vector<uint8_t> packed = LzhufPack(std::vector<uint8_t>(5000, 'k'));
    EXPECT_FALSE(DecodeContainer(packed, 4999));
    EXPECT_TRUE(DecodeContainer(packed, 5000));
    // A damaged size field of 4 GiB on a short stream is refused at once.
    EXPECT_FALSE(DecodeContainer(Container(0xFFFFFFFF, "0101"), 1 << 20));
}

}  // namespace
}  // namespace tq
