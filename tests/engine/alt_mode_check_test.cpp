// The checker's reading of alternate-mode traffic: what a DisplayPort, Thunderbolt 3 or USB4 entry
// reached, or where it stopped and why.
#include <gtest/gtest.h>

#include "checker/checker.h"
#include "tests/support/alt_mode_session.h"

namespace tq {
namespace {

using namespace testing;

TEST(AltModeSessions, DecodeWholeWithEveryVdmDelivered) {
    for (const TCaptureRecord& record : {DpCapture({}), DpCapture({.cable = AltCable::PassiveUsb2}),
                                         BuildCaptureRecord(TbtStored()), BuildCaptureRecord(Usb4Stored())}) {
        int vdms = 0;
        for (size_t i = 0; i < record.DecodeLists.Packets.size(); ++i) {
            const TPdPacket& p = record.DecodeLists.Packets[i];
            if (!p.Is(TPdMessageType::VendorDefined) && !p.Is(TPdMessageType::EnterUsb)) continue;
            ++vdms;
            EXPECT_TRUE(p.CrcOk);
            EXPECT_TRUE(record.Analysis.Packets[i].Delivered()) << i;
        }
        EXPECT_GE(vdms, 3);
    }
}

}  // namespace
}  // namespace tq
