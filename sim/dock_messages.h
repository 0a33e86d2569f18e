#pragma once
// The objects of the dock profile's DisplayPort entry: the laptop port's offer, the dock's identity,
// its SVID and DisplayPort mode, and the DisplayPort Status and Configure objects both sides send.
// Each is built from the PD field table entries.
#include <cstdint>

#include "pd/alt_mode_fields.h"
#include "sim/pd_messages.h"

namespace tq::sim {

// Pin assignment bits by letter ('C': bit 2).
constexpr uint32_t DpPinBit(char letter) {
    return 1u << (letter - 'A');
}
// What the bench's dock offers as UFP_D: pin C (four lanes) and pin D (two lanes beside USB 3).
inline constexpr uint32_t kDockPinAssignments = DpPinBit('C') | DpPinBit('D');

// The first fixed object of a laptop's USB-C port: USB communications capable and dual-role data,
// without unconstrained power (it runs from its battery).
uint32_t HostPortPdo(int millivolts, int milliamps);

// The dock's answer to Discover Identity: a PDUSB hub with modes to enter, USB 2.0 and USB 3.2 as a
// device.
struct DockIdentity {
    uint32_t IdHeaderVdo = 0;
    uint32_t CertStatVdo = 0;
    uint32_t ProductVdo = 0;
    uint32_t UfpVdo = 0;
};
DockIdentity BenchDockIdentity();

// A Discover SVIDs VDO naming one SVID (the list ends with it).
uint32_t SingleSvidVdo(uint32_t svid);
// The dock's DisplayPort Capabilities: UFP_D with a receptacle, DP 1.3 signalling, the pins offered.
uint32_t DockDpCapabilities(uint32_t pins);

// A DisplayPort Status object.
struct DpStatusFields {
    int Connected = 0;  // 1 DFP_D, 2 UFP_D
    bool Enabled = false;
    bool MultiFunction = false;
    bool Hpd = false;
};
uint32_t DpStatusVdo(const DpStatusFields& status);
// DisplayPort Configure: the UFP_U as UFP_D on one pin assignment, DP 1.3 signalling.
uint32_t DpConfigureVdo(uint32_t pin);

}  // namespace tq::sim
