/*
 * Turns a received 16-bit PD message header into a TPdHeader and hands out the two field tables
 * that display it. Both tables list the same bits and differ only where SOP and SOP'/SOP'' give
 * bits 8 and 5 other meanings. ReadPdHeader reads both bits as the power and data roles whatever
 * the SOP kind, and leaves their meaning to the caller.
 */
#include "pd/pd_header.h"

namespace tq {

namespace {

using namespace pdf;

const TPdBits kHeader[] = {
    kHeaderExtended, kHeaderObjectCount, kHeaderMessageId,   kHeaderPowerRole,
    kHeaderRevision, kHeaderDataRole,    kHeaderMessageType,
};

const TPdBits kCableHeader[] = {
    kHeaderExtended, kHeaderObjectCount,   kHeaderMessageId,   kHeaderCablePlug,
    kHeaderRevision, kHeaderCableReserved, kHeaderMessageType,
};

}  // namespace

TPdTable PdHeaderTable() {
    return kHeader;
}
TPdTable PdCableHeaderTable() {
    return kCableHeader;
}

TPdHeader ReadPdHeader(uint16_t word, int32_t sopKind) {
    TPdHeader h;
    h.SopKind = sopKind;
    h.Word = word;
    h.Extended = PdWordValue(kHeaderExtended, word) != 0;
    h.ObjectCount = int(PdWordValue(kHeaderObjectCount, word));
    h.MessageId = int(PdWordValue(kHeaderMessageId, word));
    h.Revision = int(PdWordValue(kHeaderRevision, word));
    h.Side = int(PdWordValue(kHeaderPowerRole, word));
    h.DataRole = int(PdWordValue(kHeaderDataRole, word));
    // An extended message always carries its extended header: without objects it reads as control.
    h.Class = h.Extended && h.ObjectCount > 0 ? TPdMessageClass::Extended
              : h.ObjectCount == 0            ? TPdMessageClass::Control
                                              : TPdMessageClass::Data;
    // Class and number combine here: a Data header with type bits 1 gives 0x21,
    // SourceCapabilities.
    h.Type = PdMessageTypeOf(h.Class, int(PdWordValue(kHeaderMessageType, word)));
    return h;
}

}  // namespace tq
