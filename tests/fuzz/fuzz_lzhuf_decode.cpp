// LzhufDecode on arbitrary containers: the output is exactly the decoded size (within the limit
// given), a container is refused only for a size beyond the limit or a stream that ends before its
// size, and never a byte past the input is read (the sanitizer watches the input copy). The limit
// is small, so that a run spends its time on streams rather than on long copies.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "misc/lzhuf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kLimit = 1 << 16;
    tq::TLzhufJob job;
    tq::LzhufInit(job);
    job.Input = std::make_unique<tq::TMemoryStream>(std::vector<uint8_t>(data, data + size));
    job.Output = std::make_unique<tq::TMemoryStream>();
    job.Output->SetLimit(kLimit);
    const bool decoded = tq::LzhufDecode(job);
    uint32_t stated = 0;
    if (size >= tq::kContainerHeadSize) {
        for (int i = 3; i >= 0; --i) stated = (stated << 8) | data[tq::kDecodedSizeOffset + i];
    }
    if (decoded && job.Output->Size() != stated) std::abort();
    if (!decoded && stated <= kLimit && !job.InputEnded) std::abort();
    if (job.InputEnded && job.Output->Size() >= stated) std::abort();
    // The one-call form agrees with the job.
    bool cutShort = false;
    if (tq::DecodeContainer(std::span(data, size), kLimit, &cutShort).has_value() != decoded) std::abort();
    if (cutShort != (job.InputEnded != 0)) std::abort();
    tq::LzhufRelease(job);
    return 0;
}
