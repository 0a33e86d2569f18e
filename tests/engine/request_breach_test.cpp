// The one set of rules a request is judged by against the object it points at: what the checker
// reports and what the virtual charger refuses.
#include <gtest/gtest.h>

#include <vector>

#include "pd/pd_fields.h"
#include "pd/power_objects.h"
#include "sim/pd_messages.h"

namespace tq {
namespace {

using B = TRequestBreach;

TEST(RequestBreaches, EachKindOfObjectByItsOwnLimits) {
    const uint32_t fixed9V3A = sim::FixedPdo(9000, 3000, false);
    const uint32_t pps = sim::PpsApdo(3300, 21000, 3000);
    const uint32_t sprAvs = sim::SprAvsApdo(5000, 3000);  // 5 A to 15 V, 3 A above
    const uint32_t eprAvs = sim::EprAvsApdo(15000, 28000, 140);
    // A fixed request that asks 3 A but says it may draw 4 A, with and without Capability Mismatch.
    const uint32_t maxAbove = PdWordWithMilli(pdf::kRdoMaxCurrent, sim::FixedRdo(2, 3000), 4000);
    const uint32_t maxAboveMismatch = PdWordWith(pdf::kRdoCapabilityMismatch, maxAbove, 1);
    struct Case {
        const char* Name;
        uint32_t Pdo;
        uint32_t Rdo;
        std::vector<B> Expected;
    };
    const Case cases[] = {
        {"fixed within", fixed9V3A, sim::FixedRdo(2, 3000), {}},
        {"fixed above", fixed9V3A, sim::FixedRdo(2, 3500), {B::CurrentAbove, B::MaxCurrentAbove}},
        {"fixed maximum above", fixed9V3A, maxAbove, {B::MaxCurrentAbove}},
        {"fixed maximum above, mismatch said", fixed9V3A, maxAboveMismatch, {}},
        {"PPS within", pps, sim::PpsRdo(5, 9000, 3000), {}},
        {"PPS above its range and current",
         pps,
         sim::PpsRdo(5, 22000, 3500),
         {B::VoltageOutside, B::CurrentAbove}},
        {"SPR AVS 4 A at 12 V", sprAvs, sim::AvsRdo(5, 12000, 4000), {}},
        {"SPR AVS 4 A at 18 V", sprAvs, sim::AvsRdo(5, 18000, 4000), {B::CurrentAbove}},
        {"SPR AVS below its range", sprAvs, sim::AvsRdo(5, 8000, 6000), {B::VoltageOutside}},
        {"EPR AVS 5 A at 28 V", eprAvs, sim::AvsRdo(9, 28000, 5000), {}},
        {"EPR AVS 6 A at 20 V: PDP allows 7 A, EPR 5 A",
         eprAvs,
         sim::AvsRdo(9, 20000, 6000),
         {B::CurrentAbove}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(RequestBreaches(ReadRequest(c.Rdo, &c.Pdo)), c.Expected);
        EXPECT_TRUE(RequestBreaches(ReadRequest(c.Rdo, nullptr)).empty());  // no object, nothing to judge by
    }
}

}  // namespace
}  // namespace tq
