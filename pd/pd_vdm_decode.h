#pragma once
// The full decode of a Vendor_Defined message: the VDM header, and for structured VDMs the objects
// of Discover Identity (ID Header, Cert Stat, Product and the product-type VDOs), Discover SVIDs,
// Discover Modes, Enter/Exit Mode, Attention and the DisplayPort Status and Configure commands.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pd/pd_fields.h"

namespace tq {

// A one-line reading of a VDM header, e.g. "Discover Identity ACK, SVID 0xFF00 (PD SID)".
std::string VdmSummary(uint32_t vdmHeader);

// The name of a standard or alternate-mode SVID ("PD SID", "DisplayPort", "Thunderbolt 3"), or empty.
std::string VdmSvidName(uint32_t svid);

// The name of a structured VDM's command, SVID-specific ones included ("DisplayPort Configure").
std::string VdmCommandNameOf(uint32_t vdmHeader);

// The table the VDM header reads with: unstructured, structured, or structured under version 1.0.
TPdTable VdmHeaderTable(uint32_t vdmHeader);

// The VDOs of a Discover Identity ACK after the VDM header, in order: ID Header, Cert Stat, Product,
// then the product type's VDOs (an empty table is a pad). cable: sent on SOP'/SOP''; svdm1: under
// Structured VDM Version 1.0. Only ID Header bits IdentityLayoutLowBit()..IdentityLayoutHighBit()
// (the product types) decide it.
struct TIdentityVdo {
    std::string_view Name;
    TPdTable Table;
};
std::vector<TIdentityVdo> IdentityVdoLayout(bool cable, bool svdm1, uint32_t idHeader);
int IdentityLayoutLowBit();
int IdentityLayoutHighBit();

// The table of a Discover SVIDs ACK's VDOs (two SVIDs each).
TPdTable SvidsVdoTable();

// How the VDOs after the header of an alternate mode's structured VDM read (a DisplayPort or
// Thunderbolt 3 mode of Discover Modes, Enter Mode, Attention, DisplayPort Status Update and
// Configure): the object's name and table, or an empty table for VDOs that stay words.
struct TModeVdo {
    std::string_view Name;
    TPdTable Table;
};
TModeVdo ModeVdoOf(uint32_t vdmHeader, int sopKind);
// Every header that reads its VDOs with a table, for the dissector: SVID, command, command type,
// sent to a cable plug (SOP'/SOP'') or not.
struct TModeVdoChoice {
    uint32_t Svid = 0;
    int Command = 0;
    int CommandType = 0;
    bool Cable = false;
    TModeVdo Vdo;
};
std::vector<TModeVdoChoice> ModeVdoChoices();

// Appends one node per object of a Vendor_Defined message sent on SOP kind sopKind (0 SOP,
// 1 SOP', 2 SOP''...). objects starts with the VDM header.
void AddVdmFields(std::vector<TPdField>& out, std::span<const uint32_t> objects, int sopKind);

}  // namespace tq
