/*
 * Predicates for cells, segments and packets plug into SameList, and ExpectSameLists runs SameList
 * once for each of the five lists of a TDecodeLists. Each list gets its own EXPECT_TRUE, so a
 * mismatch in one list does not stop the others from being checked and reported. Every compared
 * field must match exactly, tick bounds included, with no tolerance.
 */
#pragma once
// Compares two decoders' lists field by field, with the first difference of each list in the message.
#include <gtest/gtest.h>

#include "pd/decode_lists.h"

namespace tq::testing {

// Two cells match only when both tick bounds and the kind agree; nothing else about a cell is
// compared.
inline bool SameCell(const TBitCell& a, const TBitCell& b) {
    return a.StartTick == b.StartTick && a.EndTick == b.EndTick && a.Kind == b.Kind;
}

inline bool SameSegment(const TWaveSegment& a, const TWaveSegment& b) {
    return a.StartTick == b.StartTick && a.EndTick == b.EndTick && a.Colour == b.Colour &&
           a.Label == b.Label && a.Value == b.Value;
}

// CrcOk and Recovered count as well, so two packets with the same bytes but a different CRC
// verdict or recovery flag are a mismatch.
inline bool SamePacket(const TPdPacket& a, const TPdPacket& b) {
    return a.StartTick == b.StartTick && a.EndTick == b.EndTick && a.Colour == b.Colour &&
           a.TypeName == b.TypeName && a.Description == b.Description && a.SopName == b.SopName &&
           a.SopKind == b.SopKind && a.Header == b.Header && a.Objects == b.Objects && a.Crc == b.Crc &&
           a.CrcOk == b.CrcOk && a.Recovered == b.Recovered;
}

// The size check comes first, so the loop never indexes past the end of b. On a size mismatch only
// the two counts are reported; otherwise the message names the first differing index, e.g. "Words:
// item 3 differs". Two empty lists pass.
template <typename T, typename Same>
::testing::AssertionResult SameList(const char* name, const std::vector<T>& a, const std::vector<T>& b,
                                    Same same) {
    if (a.size() != b.size()) {
        return ::testing::AssertionFailure() << name << ": " << a.size() << " items against " << b.size();
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return ::testing::AssertionFailure() << name << ": item " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

inline void ExpectSameLists(const TDecodeLists& a, const TDecodeLists& b) {
    EXPECT_TRUE(SameList("Bits", a.Bits, b.Bits, SameCell));
    EXPECT_TRUE(SameList("Symbols", a.Symbols, b.Symbols, SameSegment));
    EXPECT_TRUE(SameList("Words", a.Words, b.Words, SameSegment));
    EXPECT_TRUE(SameList("Notes", a.Notes, b.Notes, SameSegment));
    EXPECT_TRUE(SameList("Packets", a.Packets, b.Packets, SamePacket));
}

}  // namespace tq::testing
