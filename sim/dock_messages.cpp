#include "sim/dock_messages.h"

#include "pd/identity_fields.h"
#include "pd/power_fields.h"

namespace tq::sim {
namespace {

using namespace pdf;

constexpr uint32_t kDockVendorId = 0x4C7D;
constexpr uint32_t kDockProductId = 0x0D71;
constexpr uint32_t kDockTestId = 0x00002E41;
constexpr uint32_t kPdusbHub = 1;            // SOP product type (UFP)
constexpr uint32_t kUsb2AndUsb32Device = 5;  // device capability bits 0 (USB 2.0) and 2 (USB 3.2)
constexpr uint32_t kDp13Signalling = 1;      // signalling field bit 0: DP 1.3
constexpr uint32_t kUfpDCapable = 1;         // port capability
constexpr uint32_t kConfigureAsUfpD = 2;     // select configuration

}  // namespace

uint32_t HostPortPdo(int millivolts, int milliamps) {
    uint32_t pdo = PdWordWithMilli(kFixedVoltage, 0, millivolts);
    pdo = PdWordWithMilli(kFixedMaxCurrent, pdo, milliamps);
    pdo = PdWordWith(kFixedUsbCommunications, pdo, 1);
    return PdWordWith(kFixedDualRoleData, pdo, 1);
}

DockIdentity BenchDockIdentity() {
    DockIdentity id;
    // A port's ID Header shares the cable plug's USB communications and vendor fields.
    id.IdHeaderVdo = PdWordWith(kIdHeaderCableDevice, 0, 1);
    id.IdHeaderVdo = PdWordWith(kIdHeaderUfpType, id.IdHeaderVdo, kPdusbHub);
    id.IdHeaderVdo = PdWordWith(kIdHeaderModal, id.IdHeaderVdo, 1);
    id.IdHeaderVdo = PdWordWith(kIdHeaderCableVendorId, id.IdHeaderVdo, kDockVendorId);
    id.CertStatVdo = PdWordWith(kCertStatXid, 0, kDockTestId);
    id.ProductVdo = PdWordWith(kProductBcdDevice, PdWordWith(kProductId, 0, kDockProductId), 0x0210);
    id.UfpVdo = PdWordWith(kUfpDeviceCapability, 0, kUsb2AndUsb32Device);
    return id;
}

uint32_t SingleSvidVdo(uint32_t svid) {
    // The first SVID of the list sits where a VDM header keeps its SVID (bits 31..16); the lower
    // half left zero ends the list.
    return PdWordWith(kVdmSvid, 0, svid);
}

uint32_t DockDpCapabilities(uint32_t pins) {
    uint32_t caps = PdWordWith(kDpCapsPortCapability, 0, kUfpDCapable);
    caps = PdWordWith(kDpCapsSignaling, caps, kDp13Signalling);
    caps = PdWordWith(kDpCapsReceptacle, caps, 1);
    return PdWordWith(kDpCapsUfpDPins, caps, pins);
}

uint32_t DpStatusVdo(const DpStatusFields& status) {
    uint32_t vdo = PdWordWith(kDpStatusConnected, 0, static_cast<uint32_t>(status.Connected));
    vdo = PdWordWith(kDpStatusEnabled, vdo, status.Enabled ? 1 : 0);
    vdo = PdWordWith(kDpStatusMultiFunction, vdo, status.MultiFunction ? 1 : 0);
    return PdWordWith(kDpStatusHpd, vdo, status.Hpd ? 1 : 0);
}

uint32_t DpConfigureVdo(uint32_t pin) {
    uint32_t vdo = PdWordWith(kDpConfigSelect, 0, kConfigureAsUfpD);
    vdo = PdWordWith(kDpConfigSignaling, vdo, kDp13Signalling);
    return PdWordWith(kDpConfigPins, vdo, pin);
}

}  // namespace tq::sim
