/*
 * Looks up the standard's name of a message from its class and the 5-bit type number of the
 * header, using one 32-entry table per class indexed directly by that number. The TPdMessageType
 * overload splits the enum back into class (bits 6..5) and number (bits 4..0) and reuses the first
 * lookup.
 */
#include "pd/pd_message_names.h"

#include <array>
#include <cstdint>

namespace tq {

namespace {

using Names = std::array<std::string_view, 32>;

// USB PD R3.2, Table 6.5 (Control Message Types).
constexpr Names kControl = {
    "Reserved",
    "GoodCRC",
    "GotoMin",
    "Accept",
    "Reject",
    "Ping",
    "PS_RDY",
    "Get_Source_Cap",
    "Get_Sink_Cap",
    "DR_Swap",
    "PR_Swap",
    "VCONN_Swap",
    "Wait",
    "Soft_Reset",
    "Data_Reset",
    "Data_Reset_Complete",
    "Not_Supported",
    "Get_Source_Cap_Extended",
    "Get_Status",
    "FR_Swap",
    "Get_PPS_Status",
    "Get_Country_Codes",
    "Get_Sink_Cap_Extended",
    "Get_Source_Info",
    "Get_Revision",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
};

// USB PD R3.2, Table 6.6 (Data Message Types).
constexpr Names kData = {
    "Reserved",
    "Source_Capabilities",
    "Request",
    "BIST",
    "Sink_Capabilities",
    "Battery_Status",
    "Alert",
    "Get_Country_Info",
    "Enter_USB",
    "EPR_Request",
    "EPR_Mode",
    "Source_Info",
    "Revision",
    "Reserved",
    "Reserved",
    "Vendor_Defined",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
};

// USB PD R3.2, Table 6.53 (Extended Message Types).
constexpr Names kExtended = {
    "Reserved",
    "Source_Capabilities_Extended",
    "Status",
    "Get_Battery_Cap",
    "Get_Battery_Status",
    "Battery_Capabilities",
    "Get_Manufacturer_Info",
    "Manufacturer_Info",
    "Security_Request",
    "Security_Response",
    "Firmware_Update_Request",
    "Firmware_Update_Response",
    "PPS_Status",
    "Country_Info",
    "Country_Codes",
    "Sink_Capabilities_Extended",
    "Extended_Control",
    "EPR_Source_Capabilities",
    "EPR_Sink_Capabilities",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Reserved",
    "Vendor_Defined_Extended",
    "Reserved",
};

}  // namespace

std::string_view PdMessageName(TPdMessageClass kind, int type) {
    // Checked before indexing because each table has exactly 32 entries; a negative or larger
    // number still gets a name.
    if (type < 0 || type > 31) return "Reserved";
    switch (kind) {
        case TPdMessageClass::Control:
            return kControl[size_t(type)];
        case TPdMessageClass::Data:
            return kData[size_t(type)];
        case TPdMessageClass::Extended:
            return kExtended[size_t(type)];
    }
    // Reached only by a class value outside the three enumerators, e.g. one cast from 3.
    return "Reserved";
}

std::string_view PdMessageName(TPdMessageType type) {
    // None gets an empty name, so callers can tell a reset or headerless packet from a reserved
    // type.
    if (type == TPdMessageType::None) return {};
    // E.g. VendorDefinedExtended, 0x5E, splits into class 2 and number 30 and reads kExtended[30],
    // "Vendor_Defined_Extended".
    return PdMessageName(PdMessageClassOf(type), PdMessageNumber(type));
}

}  // namespace tq
