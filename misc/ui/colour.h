#pragma once
// Colours of the program's rules are kept as 0x00BBGGRR values; the windows draw with QColor.
#include <QColor>

#include <cstdint>

namespace tq {

inline QColor ToQColor(int32_t bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

}  // namespace tq
