#pragma once
// Names and one-line descriptions of PD messages, and the notes painted over power and vendor objects.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "misc/text.h"
#include "pd/capture_analysis.h"
#include "pd/decode_lists.h"

namespace tq {

// Note colours (0x00BBGGRR): Source Capabilities objects; Request and Vendor Defined objects.
inline constexpr TColour kSourceCapNoteColour = 0xFFCCFF;
inline constexpr TColour kRequestNoteColour = 0xFF99FF;

// Index = PDO bits 31..30. The Fixed entry starts with a blank.
inline constexpr std::array<std::string_view, 4> PdoKindNames = {" Fixed supply", "Battery",
                                                                 "Variable Supply", "APDO"};
// Index = VDM header bits 7..6.
inline constexpr std::array<std::string_view, 4> VdmCommandTypeNames = {"REQ", "ACK", "NAK", "BUSY"};

// English name of a control message type 0..31; "Unknown:" + two hex digits for a type without one.
std::string ControlMessageName(int type);

// Names of a data message type (header bits 4..0): the message list's and the analysis tree's (they
// differ only for Vendor Defined). Empty for a type without a name.
std::string_view DataMessageName(int type);
std::string_view DataMessageTreeName(int type);
// The message list's name of an extended message type; empty for a type without a name.
std::string_view ExtendedMessageName(int type);

// Name of a structured VDM command (VDM header bits 4..0), e.g. "Discover Identity".
std::string_view VdmCommandName(int command);

// Sets packet.TypeName and packet.Description from its header and objects (both empty when the
// catalogue has no entry for the message). Resets are left alone. offered: the object a Request
// points at, when the capture holds the offer before it. The description is in `language`.
void DescribeMessage(TPdPacket& packet, const uint32_t* offered = nullptr, int language = CurrentLanguage);

// Describes every Request and EPR_Request again by the offered object the capture's analysis finds it
// pointing at (the offer in force when it was sent), so the list reads a request as the checker does.
void DescribeRequests(std::vector<TPdPacket>& packets, const TCaptureAnalysis& analysis,
                      int language = CurrentLanguage);

// Appends to notes one summary per Source Capabilities Fixed/APDO object, one over the first object
// of a Request and one per Vendor Defined object. objectWords are the packet's data-object word
// segments in order (each note spans its object's segment); objects without a word get no note.
void AddObjectNotes(const TPdPacket& packet, const TWaveSegment* objectWords, int objectWordCount,
                    std::vector<TWaveSegment>& notes, const uint32_t* offered = nullptr);

}  // namespace tq
