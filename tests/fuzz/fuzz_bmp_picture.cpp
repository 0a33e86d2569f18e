// The boot picture path on arbitrary bytes: the BMP head check, then the run encoder on pixels
// taken from the rest of the input. Every encoded picture must decode back to its pixels and
// state its own size.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "link/report_framing.h"
#include "maintenance/boot_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> file(data, size);
    std::optional<tq::BmpSize> bmp = tq::ReadBmpSize(file);
    if (!bmp || !tq::FitsBootScreen(*bmp)) return 0;
    const size_t count = size_t{bmp->Width} * bmp->Height;
    std::vector<uint16_t> pixels(count);
    // Few distinct values, so repeat runs of every length occur.
    for (size_t i = 0; i < count; ++i) pixels[i] = size > 54 ? data[54 + i % (size - 54)] & 0x3 : 0;
    const tq::EncodedBootPicture picture = tq::EncodeBootPicture(bmp->Width, bmp->Height, pixels);
    if (tq::LoadU32(picture.Bytes, 0) != bmp->Width || tq::LoadU32(picture.Bytes, 4) != bmp->Height)
        std::abort();
    std::vector<uint16_t> decoded;
    for (size_t at = 12; at + 2 <= picture.Bytes.size();) {
        const uint16_t head = tq::LoadU16(picture.Bytes, at);
        at += 2;
        const size_t n = head & 0x7FFF;
        if (n == 0 || at + 2 > picture.Bytes.size()) std::abort();
        if (head & 0x8000) {
            decoded.insert(decoded.end(), n, tq::LoadU16(picture.Bytes, at));
            at += 2;
        } else {
            if (at + 2 * n > picture.Bytes.size()) std::abort();
            for (size_t k = 0; k < n; ++k, at += 2) decoded.push_back(tq::LoadU16(picture.Bytes, at));
        }
    }
    if (decoded != pixels) std::abort();
    return 0;
}
