#include "misc/ui/packed_pictures.h"

#include "misc/lzhuf.h"

namespace tq {

QImage DecodePicture(std::span<const uint8_t> container) {
    // The largest picture is well below this; a larger size is a damaged container.
    constexpr size_t kLargestPicture = 8u << 20;
    std::optional<std::vector<uint8_t>> bitmap = DecodeContainer(container, kLargestPicture);
    if (!bitmap || bitmap->empty()) return {};
    QImage image;
    image.loadFromData(bitmap->data(), static_cast<int>(bitmap->size()), "BMP");
    return image;
}

QImage AboutPicture() {
    return DecodePicture(AboutPictureContainer());
}

QImage MenuStripPicture() {
    return DecodePicture(MenuStripPictureContainer());
}

}  // namespace tq
