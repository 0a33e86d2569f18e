#pragma once
// The numbers of the sweep's texts and reports: a fixed count of decimals and a point, in every
// language of the program.
#include <string>

namespace tq::sweep {

std::string DecimalText(double value, int decimals);
// Thousandths (mV, mA) in whole units (V, A).
inline std::string UnitsText(int milli, int decimals) {
    return DecimalText(milli / 1000.0, decimals);
}

}  // namespace tq::sweep
