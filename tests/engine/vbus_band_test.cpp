// The band VBUS must be inside after a contract, by which the checker, the charger sweep and the PD
// page's note judge a measured voltage.
#include <gtest/gtest.h>

#include "checker/vbus_band.h"

namespace tq {
namespace {

TEST(VbusBand, FixedWithinFivePercentProgrammableWithinFivePercentAndAtLeast100Millivolts) {
    const struct {
        int Requested;
        bool Programmable;
        int Measured;
        bool Holds;
    } cases[] = {
        {20000, false, 19000, true}, {20000, false, 18999, false}, {20000, false, 21001, false},
        {12000, true, 11400, true},  {12000, true, 11399, false},  {3300, true, 3135, true},
        {3300, true, 3134, false},   {1500, true, 1600, true},     {1500, true, 1601, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VbusBandOf(c.Requested, c.Programmable).Holds(c.Measured), c.Holds)
            << c.Requested << (c.Programmable ? " programmable " : " fixed ") << c.Measured;
    }
}

}  // namespace
}  // namespace tq
