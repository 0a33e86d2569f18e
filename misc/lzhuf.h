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
    uint8_t InputEnded = 0;                 // 1 when the stream ended before the decoded size
    LzhufProgress* Progress = nullptr;      // not owned
};

void LzhufInit(TLzhufJob& job);
// Decodes the container read from Input into Output. False when Output refused a write, or when
// the bit stream ends before the decoded size is reached (InputEnded; the output then holds only
// what was decoded before the end, and no byte of it is to be trusted as the whole).
bool LzhufDecode(TLzhufJob& job);
void LzhufRelease(TLzhufJob& job);

// A whole container to its decoded bytes; nothing when Output refused the size (more than
// maxDecoded bytes) or the stream ends before the decoded size.
// *cutShort (when given) tells the second case from the first.
std::optional<std::vector<uint8_t>> DecodeContainer(std::span<const uint8_t> container,
                                                    size_t maxDecoded = static_cast<size_t>(1) << 30,
                                                    bool* cutShort = nullptr);

}  // namespace tq
