// The virtual bench's dock profile: a laptop's port (source, DFP) and a DisplayPort dock (sink, UFP).
// Its attach capture decodes to the laptop's discovery and DisplayPort entry with the dock's answers in
// a few milliseconds; each dock fault changes what it names and nothing else; the two chargers carry
// no such traffic.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/capture_record.h"
#include "pd/alt_mode_fields.h"
#include "sim/bench_session.h"
#include "sim/simulated_source.h"

namespace tq {
namespace {

using C = TVdmCommand;
using T = TVdmCommandType;

// A structured VDM on SOP as read back: who sent it, its command, type and SVID (by the VDM header's
// field entries), its object position and the object after the header.
struct Vdm {
    bool FromSource = false;
    C Command = C::DiscoverIdentity;
    T Type = T::Req;
    uint32_t Svid = 0;
    bool operator==(const Vdm&) const = default;
};

struct ReadVdm {
    Vdm Is;
    int Position = 0;
    uint32_t Object = 0;  // the first VDO (0 without one)
    double StartMs = 0;
    double EndMs = 0;
};

std::vector<ReadVdm> SopVdms(const TCaptureRecord& record) {
    std::vector<ReadVdm> out;
    for (const TPdPacket& p : record.DecodeLists.Packets) {
        if (p.SopKind != kSop || !p.Is(TPdMessageType::VendorDefined)) continue;
        const uint32_t h = p.Objects[0];
        out.push_back({{p.Head.FromSource(), C(PdWordValue(pdf::kVdmCommand, h)),
                        T(PdWordValue(pdf::kVdmCommandType, h)), PdWordValue(pdf::kVdmSvid, h)},
                       VdmObjectPosition(h),
                       p.ObjectCount() > 1 ? p.Objects[1] : 0u,
                       p.StartTick / 10000.0,
                       p.EndTick / 10000.0});
    }
    return out;
}

TCaptureRecord DockAttach(sim::DockFault fault, uint32_t seed = 5) {
    return BuildCaptureRecord(sim::BenchAttachCapture({.Dock = fault}, seed, sim::SourceProfile::Dock));
}

std::vector<Vdm> Entry(T enter, bool status, T configure, bool attention) {
    const bool src = true, snk = false;
    std::vector<Vdm> v = {
        {src, C::DiscoverIdentity, T::Req, kPdSid},        {snk, C::DiscoverIdentity, T::Ack, kPdSid},
        {src, C::DiscoverSvids, T::Req, kPdSid},           {snk, C::DiscoverSvids, T::Ack, kPdSid},
        {src, C::DiscoverModes, T::Req, kDisplayPortSvid}, {snk, C::DiscoverModes, T::Ack, kDisplayPortSvid},
        {src, C::EnterMode, T::Req, kDisplayPortSvid},     {snk, C::EnterMode, enter, kDisplayPortSvid}};
    if (!status) return v;
    v.insert(v.end(), {{src, C::DpStatusUpdate, T::Req, kDisplayPortSvid},
                       {snk, C::DpStatusUpdate, T::Ack, kDisplayPortSvid},
                       {src, C::DpConfigure, T::Req, kDisplayPortSvid},
                       {snk, C::DpConfigure, configure, kDisplayPortSvid}});
    if (attention) v.push_back({snk, C::Attention, T::Req, kDisplayPortSvid});
    return v;
}

TEST(VirtualDock, EachProfileDecodesToItsDisplayPortEntry) {
    const uint32_t pinD = 1u << ('D' - 'A'), pinE = 1u << ('E' - 'A');
    const struct Case {
        const char* Name;
        sim::DockFault Fault;
        std::vector<Vdm> Expected;
        uint32_t PinConfigured;  // 0: no Configure
        bool HpdHigh;            // what the last DP Status says
    } cases[] = {
        {"good entry", sim::DockFault::None, Entry(T::Ack, true, T::Ack, true), pinD, true},
        {"no-hpd", sim::DockFault::NoHpd, Entry(T::Ack, true, T::Ack, true), pinD, false},
        {"wrong-pin", sim::DockFault::WrongPin, Entry(T::Ack, true, T::Nak, false), pinE, false},
        {"nak-enter", sim::DockFault::NakEnter, Entry(T::Nak, false, T::Ack, false), 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TCaptureRecord record = DockAttach(c.Fault);
        const std::vector<ReadVdm> vdms = SopVdms(record);
        std::vector<Vdm> read;
        for (const ReadVdm& v : vdms) read.push_back(v.Is);
        ASSERT_EQ(read, c.Expected);

        // The laptop offers 5 V only and the dock takes it; VBUS stays at 5 V.
        const auto& packets = record.DecodeLists.Packets;
        ASSERT_FALSE(packets.empty());
        EXPECT_TRUE(packets[0].Is(TPdMessageType::SourceCapabilities));
        EXPECT_EQ(packets[0].ObjectCount(), 1);
        ASSERT_FALSE(record.VbusSamples.empty());
        EXPECT_NEAR(record.VbusSamples.back(), 5000, 50);

        // The dock offers pins C and D in its mode; Enter, Status, Configure and Attention name mode 1.
        EXPECT_EQ(DpUfpDPinAssignments(vdms[5].Object), (1u << ('C' - 'A')) | (1u << ('D' - 'A')));
        for (size_t i = 6; i < vdms.size(); ++i) EXPECT_EQ(vdms[i].Position, 1) << i;
        // Each answer of the dock follows its request within a few ms (tVDMSenderResponse: 24..30 ms).
        for (size_t i = 1; i < vdms.size(); i += 2) {
            if (vdms[i].Is.FromSource || !vdms[i - 1].Is.FromSource) continue;
            EXPECT_LT(vdms[i].StartMs - vdms[i - 1].EndMs, 5.0) << i;
        }
        if (c.PinConfigured != 0) {
            EXPECT_EQ(PdWordValue(pdf::kDpConfigPins, vdms[10].Object), c.PinConfigured);
            // The dock says UFP_D connected and multi-function preferred.
            EXPECT_EQ(PdWordValue(pdf::kDpStatusConnected, vdms[9].Object), 2u);
            EXPECT_EQ(PdWordValue(pdf::kDpStatusMultiFunction, vdms[9].Object), 1u);
        }
        EXPECT_EQ(PdWordValue(pdf::kDpStatusHpd, vdms.back().Object), c.HpdHigh ? 1u : 0u);
    }
}

// Everything up to the laptop's Enter Mode (and its GoodCRC) is the same whatever the dock fault: the
// contract, the cable's discovery, the dock's identity, SVIDs and mode, at the same ticks.
TEST(VirtualDock, FaultsChangeNothingBeforeTheEntry) {
    const TCaptureRecord good = DockAttach(sim::DockFault::None);
    const auto& a = good.DecodeLists.Packets;
    size_t enter = 0;
    while (enter < a.size() && !(a[enter].SopKind == kSop && a[enter].Is(TPdMessageType::VendorDefined) &&
                                 VdmIs(a[enter].Objects[0], C::EnterMode)))
        ++enter;
    ASSERT_LT(enter + 1, a.size());
    for (const sim::DockFault fault :
         {sim::DockFault::NoHpd, sim::DockFault::WrongPin, sim::DockFault::NakEnter}) {
        const TCaptureRecord faulty = DockAttach(fault);
        const auto& b = faulty.DecodeLists.Packets;
        ASSERT_GT(b.size(), enter + 1);
        for (size_t i = 0; i <= enter + 1; ++i) {
            EXPECT_EQ(a[i].Header, b[i].Header) << i;
            EXPECT_EQ(a[i].Objects, b[i].Objects) << i;
            EXPECT_EQ(a[i].StartTick, b[i].StartTick) << i;
        }
    }
}

// The chargers' attaches are what they were: no structured VDM on SOP (the EPR charger asks only the
// cable, on SOP').
TEST(VirtualDock, ChargersCarryNoDisplayPortTraffic) {
    for (const sim::SourceProfile profile : {sim::SourceProfile::Standard, sim::SourceProfile::Epr}) {
        const TCaptureRecord record = BuildCaptureRecord(sim::BenchAttachCapture({}, 5, profile));
        EXPECT_TRUE(SopVdms(record).empty());
        EXPECT_FALSE(record.DecodeLists.Packets.empty());
    }
}

TEST(VirtualDock, NamesOfTheProfileAndItsFaults) {
    EXPECT_EQ(sim::ParseSimulateOption("--simulate=dock"), sim::SimulateOption::Dock);
    EXPECT_EQ(sim::ProfileOf(sim::SimulateOption::Dock), sim::SourceProfile::Dock);
    EXPECT_EQ(sim::ProfileOf(sim::SimulateOption::Epr), sim::SourceProfile::Epr);
    const struct {
        const char* Name;
        sim::DockFault Fault;
    } cases[] = {{"no-hpd", sim::DockFault::NoHpd},
                 {"wrong-pin", sim::DockFault::WrongPin},
                 {"nak-enter", sim::DockFault::NakEnter}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto faults = sim::FaultsNamed(c.Name);
        ASSERT_TRUE(faults.has_value());
        EXPECT_EQ(faults->Dock, c.Fault);
        EXPECT_TRUE(faults->Any());
        EXPECT_TRUE(sim::FaultsFitProfile(*faults, sim::SourceProfile::Dock));
        EXPECT_FALSE(sim::FaultsFitProfile(*faults, sim::SourceProfile::Standard));
        EXPECT_FALSE(sim::FaultsFitProfile(*faults, sim::SourceProfile::Epr));
    }
    // The charger's faults stay valid everywhere.
    EXPECT_TRUE(sim::FaultsFitProfile(*sim::FaultsNamed("off-target"), sim::SourceProfile::Standard));
    EXPECT_TRUE(sim::FaultsFitProfile(*sim::FaultsNamed("off-target"), sim::SourceProfile::Dock));
}

}  // namespace
}  // namespace tq
