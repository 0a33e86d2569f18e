#pragma once
// Vendor information carried by unstructured vendor messages of the vendor ID 0x05AC (firmware and
// hardware versions, ID, maker, name, serial number and its production date), shown as text lines.
#include <string>
#include <string_view>
#include <vector>

#include "misc/text.h"
#include "pd/decode_lists.h"

namespace tq {

// What one fill of the vendor lines remembers between packets: the first part of a split name.
struct TVendorInfoState {
    std::string NameFirstPart;
};

// Appends the lines that one Vendor Defined packet contributes (none for other packets).
void AddVendorInfoLines(const TPdPacket& packet, TVendorInfoState& state, std::vector<std::string>& lines,
                        int language = CurrentLanguage);

// The vendor lines of a whole packet list, in order (one fill of the memo).
std::vector<std::string> BuildVendorInfoLines(const std::vector<TPdPacket>& packets,
                                              int language = CurrentLanguage);

// Production date from the first four characters Y, W1, W2, D of a serial number's tail (year digit,
// two week digits, weekday 1..7), as "201Y-MM-DD"; empty when they do not make a date.
std::string DecodeSerialDate(std::string_view chars);

}  // namespace tq
