// The single-instance hand-over message as the first copy reads it, on arbitrary bytes arriving in
// pieces: the verdict on a prefix never contradicts the verdict on the whole (Incomplete may become
// anything, Complete and Invalid stay), a complete message names a file without a zero byte, and
// encoding that name gives back the bytes the message was read from.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "app/instance_lock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    const tq::HandOverMessage whole = tq::DecodeHandOver(bytes);
    // Pieces as a socket may deliver them: each prefix in turn.
    for (size_t cut = 0; cut <= size; cut += 1 + cut / 8) {
        const tq::HandOverMessage part = tq::DecodeHandOver(bytes.first(cut));
        if (part.Status == tq::HandOverStatus::Incomplete) continue;
        if (part.Status != whole.Status || part.FileName != whole.FileName) std::abort();
    }
    if (whole.Status != tq::HandOverStatus::Complete) return 0;
    for (char c : whole.FileName) {
        if (c == '\0') std::abort();
    }
    const std::vector<uint8_t> encoded = tq::EncodeHandOver(whole.FileName);
    if (encoded.size() > size || !std::equal(encoded.begin(), encoded.end(), bytes.begin())) std::abort();
    return 0;
}
