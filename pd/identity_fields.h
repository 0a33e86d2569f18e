#pragma once
// Fields of the identity VDOs that the designed views read besides the full decode (the analysis tree's
// identity lines and the e-Marker window): one entry each, listed in the full decode's tables.
#include "pd/message_fields.h"

namespace tq::pdf {

// ID Header VDO of a cable plug (USB PD R3.2, section 6.4.4.3.1.1).
inline constexpr TPdBits kIdHeaderCableHost =
    PdFlag("vdo.id_header.cable.usb_communications_capable_as_usb_host",
           "USB Communications Capable as USB Host", 31);
inline constexpr TPdBits kIdHeaderCableDevice =
    PdFlag("vdo.id_header.cable.usb_communications_capable_as_a_usb_device",
           "USB Communications Capable as a USB Device", 30);
inline constexpr TPdBits kIdHeaderCableModal =
    PdFlag("vdo.id_header.cable.modal_operation_supported", "Modal Operation Supported", 26);
inline constexpr TPdBits kIdHeaderCableReserved25 = PdReserved("vdo.id_header.cable.reserved_25_23", 25, 23);
inline constexpr TPdBits kIdHeaderCableReserved20 = PdReserved("vdo.id_header.cable.reserved_20_16", 20, 16);

// Passive Cable VDO (section 6.4.4.3.1.6) and Active Cable VDO1 (section 6.4.4.3.1.7).
inline constexpr TPdBits kPassiveCableVdoVersion =
    PdNumber("vdo.cable.passive.vdo_version", "VDO Version", 23, 21);
inline constexpr TPdBits kPassiveCableReserved20 = PdReserved("vdo.cable.passive.reserved_20_20", 20, 20);
inline constexpr TPdBits kPassiveCableReserved8 = PdReserved("vdo.cable.passive.reserved_8_7", 8, 7);
inline constexpr TPdBits kActiveCableVbusThrough =
    PdFlag("vdo.cable.active.vbus_through_cable", "VBUS Through Cable", 4);
inline constexpr TPdBits kActiveCableSopDoublePrime =
    PdFlag("vdo.cable.active.sop_double_prime_controller_present", "SOP'' Controller Present", 3);

}  // namespace tq::pdf
