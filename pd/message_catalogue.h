#pragma once
// Names and one-line descriptions of PD messages, and the notes painted over power and vendor objects.
#include <string>
#include <vector>

#include "pd/decode_lists.h"

namespace tq {

// Sets packet.TypeName and packet.Description from its header and objects.
void DescribeMessage(TPdPacket& packet);

// Appends to notes one summary per Source Capabilities Fixed/APDO object, one over the first object
// of a Request and one per Vendor Defined object. objectWords are the packet's data-object word
// segments in order (each note spans its object's segment).
void AddObjectNotes(const TPdPacket& packet, const TWaveSegment* objectWords, int objectWordCount,
                    std::vector<TWaveSegment>& notes);

}  // namespace tq
