#pragma once
// The one decoder of the program's packed data: a container of a 10-byte head (not examined), the
// decoded size (u32, little-endian) and an LZHUF bit stream (LZSS over a 4096-byte ring, literals
// and match lengths in an adaptive Huffman code, match positions through two fixed tables).
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "misc/memory_stream.h"

namespace tq {

inline constexpr size_t kContainerHeadSize = 14;
inline constexpr size_t kDecodedSizeOffset = 10;

// Optional progress report of a decoding job.
class LzhufProgress {
public:
    virtual ~LzhufProgress() = default;
    virtual void SetMaximum(uint32_t maximum) = 0;
    virtual void SetPosition(uint32_t position) = 0;
};

struct TLzhufJob {
    std::unique_ptr<TMemoryStream> Input;   // read from its position on; owned by the job
    std::unique_ptr<TMemoryStream> Output;  // receives the decoded bytes; owned by the job
    float Ratio = 1.0f;                     // input size / decoded size, after decoding
    uint32_t DecodedSize = 0;               // the size read from the container, after decoding
    uint8_t Failed = 0;                     // 1 when a write to Output wrote nothing
    LzhufProgress* Progress = nullptr;      // not owned
};

void LzhufInit(TLzhufJob& job);
// Decodes the container read from Input into Output. A bit stream that ends early reads as zero
// bits: the output still has exactly the decoded size. False when Output refused a write (it
// stops there).
bool LzhufDecode(TLzhufJob& job);
void LzhufRelease(TLzhufJob& job);

// A whole container to its decoded bytes; nothing when Output refused the size (more than
// maxDecoded bytes).
std::optional<std::vector<uint8_t>> DecodeContainer(std::span<const uint8_t> container,
                                                    size_t maxDecoded = static_cast<size_t>(1) << 30);

}  // namespace tq
