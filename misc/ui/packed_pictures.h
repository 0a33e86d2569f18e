#pragma once
// The two pictures packed into the program: the About picture (489 x 458, the splash window and the
// About window) and the side strip of the popup menus (20 x 498). Each is a container of a 24-bit
// bitmap file, drawn and packed when the program is built.
#include <QImage>

#include <cstdint>
#include <span>

namespace tq {

std::span<const uint8_t> AboutPictureContainer();
std::span<const uint8_t> MenuStripPictureContainer();

// The container decoded and loaded as a bitmap; a null image when either step fails.
QImage DecodePicture(std::span<const uint8_t> container);
QImage AboutPicture();
QImage MenuStripPicture();

}  // namespace tq
