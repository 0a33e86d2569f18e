#pragma once
// Colours of the program's rules are kept as 0x00BBGGRR values; the windows draw with QColor.
#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tq {

inline QColor ToQColor(int32_t bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// The contrast ratio of two colours (1 to 21) from their relative luminance, as readability
// guidelines measure it: text wants at least 4.5 against its background.
inline double ContrastRatio(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](int v) {
            double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
    };
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace tq
