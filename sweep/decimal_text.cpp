/*
 * Formats a value with a fixed count of decimals through snprintf's "%.*f".
 */
#include "sweep/decimal_text.h"

#include <cstdio>

namespace tq::sweep {

std::string DecimalText(double value, int decimals) {
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

}  // namespace tq::sweep
