#include "pd/message_catalogue.h"

namespace tq {

void DescribeMessage(TPdPacket&) {}

void AddObjectNotes(const TPdPacket&, const TWaveSegment*, int, std::vector<TWaveSegment>&) {}

}  // namespace tq
