// LzhufDecode on arbitrary containers: the output is exactly the decoded size (within the limit
// given) and never a byte past the input is read (the sanitizer watches the input copy).
#include <cstdint>
#include <cstdlib>
#include <span>

#include "misc/lzhuf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr size_t kLimit = 1 << 20;
    std::optional<std::vector<uint8_t>> decoded = tq::DecodeContainer(std::span(data, size), kLimit);
    uint32_t stated = 0;
    if (size >= tq::kContainerHeadSize) {
        for (int i = 3; i >= 0; --i) stated = (stated << 8) | data[tq::kDecodedSizeOffset + i];
    }
    if (decoded && decoded->size() != stated) std::abort();
    if (!decoded && stated <= kLimit) std::abort();
    return 0;
}
