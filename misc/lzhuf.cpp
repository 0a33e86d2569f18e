#include "misc/lzhuf.h"

#include <array>

#include "misc/lzhuf_tree.h"

namespace tq {

using namespace lzhuf;

namespace {

// Bits of the input, most significant first; past the end of the input every bit is 0 and Ended()
// tells that the stream was asked for more than it holds.
class BitReader {
public:
    explicit BitReader(TMemoryStream& in) : in_(in) {}
    int Bit() {
        if (count_ == 0) {
            buffer_ = NextByte();
            count_ = 8;
        }
        --count_;
        return (buffer_ >> count_) & 1;
    }
    int Byte() {
        int b = 0;
        for (int i = 0; i < 8; ++i) b = (b << 1) | Bit();
        return b;
    }
    bool Ended() const { return ended_; }

private:
    uint8_t NextByte() {
        uint8_t b = 0;
        if (in_.Read(std::span(&b, 1)) == 1) return b;
        ended_ = true;
        return 0;
    }
    TMemoryStream& in_;
    uint8_t buffer_ = 0;
    int count_ = 0;
    bool ended_ = false;
};

int DecodeSymbol(HuffmanTree& tree, BitReader& bits) {
    int n = tree.Son(kRoot);
    while (n < kTreeSize) n = tree.Son(n + bits.Bit());
    int c = n - kTreeSize;
    tree.Update(c);
    return c;
}

int DecodePosition(BitReader& bits) {
    const PositionTables& tables = DecodingTables();
    int i = bits.Byte();
    int upper = tables.Code[i] << 6;
    for (int more = tables.Length[i] - 2; more > 0; --more) i = (i << 1) | bits.Bit();
    return upper | (i & 0x3F);
}

// The decoder's working state: big, so it lives on the heap, once per job.
struct DecoderState {
    HuffmanTree Tree;
    std::array<uint8_t, kRingSize> Ring{};
};

}  // namespace

void LzhufInit(TLzhufJob& job) {
    job.Input.reset();
    job.Output.reset();
    job.Ratio = 1.0f;
    job.DecodedSize = 0;
    job.Failed = 0;
    job.InputEnded = 0;
    job.Progress = nullptr;
}

void LzhufRelease(TLzhufJob& job) {
    job.Input.reset();
    job.Output.reset();
}

bool LzhufDecode(TLzhufJob& job) {
    job.Failed = 0;
    job.InputEnded = 0;
    if (!job.Input || !job.Output) {
        job.Failed = 1;
        return false;
    }
    TMemoryStream& in = *job.Input;
    TMemoryStream& out = *job.Output;
    const size_t inputSize = in.Size();

    std::array<uint8_t, kContainerHeadSize> head{};
    uint32_t size = 0;
    if (in.Read(head) == head.size()) {
        for (int i = 3; i >= 0; --i) size = (size << 8) | head[kDecodedSizeOffset + i];
    }
    if (size == 0) {
        job.Ratio = 1.0f;
        job.DecodedSize = 0;
        return true;
    }
    if (!out.Fits(size)) {
        // A size the output cannot take is refused before any work (a damaged size field).
        job.Failed = 1;
        return false;
    }
    if (job.Progress) job.Progress->SetMaximum(size);

    auto state = std::make_unique<DecoderState>();
    state->Tree.Start();
    state->Ring.fill(0);
    std::fill_n(state->Ring.begin(), kFirstWritePosition, kRingFill);
    int r = kFirstWritePosition;
    out.Reserve(out.Position() + size);

    BitReader bits(in);
    uint32_t produced = 0;
    uint32_t nextMark = 0;
    auto put = [&](uint8_t b) {
        if (!out.WriteByte(b)) job.Failed = 1;
        state->Ring[r] = b;
        r = (r + 1) & (kRingSize - 1);
        ++produced;
    };
    // The packer ends its stream on the last bit of the last symbol: a stream that runs out first
    // is cut short or damaged, and what it would still give is invented.
    while (produced < size && !job.Failed) {
        int c = DecodeSymbol(state->Tree, bits);
        if (c < 256) {
            if (bits.Ended()) break;
            put(static_cast<uint8_t>(c));
        } else {
            int source = (r - DecodePosition(bits) - 1) & (kRingSize - 1);
            if (bits.Ended()) break;
            // A copy never runs past the decoded size, so the output is exactly that long.
            int length = MatchLength(c);
            for (int k = 0; k < length && produced < size && !job.Failed; ++k) {
                put(state->Ring[(source + k) & (kRingSize - 1)]);
            }
        }
        if (produced > nextMark) {
            if (job.Progress) job.Progress->SetPosition(produced);
            nextMark += 1024;
        }
    }
    if (job.Progress) job.Progress->SetPosition(produced);
    if (bits.Ended()) job.InputEnded = 1;
    job.DecodedSize = size;
    job.Ratio = static_cast<float>(inputSize) / static_cast<float>(size);
    return job.Failed == 0 && job.InputEnded == 0;
}

std::optional<std::vector<uint8_t>> DecodeContainer(std::span<const uint8_t> container, size_t maxDecoded,
                                                    bool* cutShort) {
    TLzhufJob job;
    LzhufInit(job);
    job.Input = std::make_unique<TMemoryStream>(std::vector<uint8_t>(container.begin(), container.end()));
    job.Output = std::make_unique<TMemoryStream>();
    job.Output->SetLimit(maxDecoded);
    const bool whole = LzhufDecode(job);
    if (cutShort) *cutShort = job.InputEnded != 0;
    if (!whole) return std::nullopt;
    std::vector<uint8_t> decoded = job.Output->TakeBytes();
    LzhufRelease(job);
    return decoded;
}

}  // namespace tq
