#pragma once
// The CC-line decoder: edge times to BMC bit cells, 4b5b symbols, ordered sets, words and packets.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pd/decode_lists.h"

namespace tq {

enum class TBitRecovery : bool { Off, On };

// Runs the three passes over the edge times and fills the lists (they are emptied first); every
// message's CRC is checked. With recovery on, a transmission that starts like a message but that the
// fixed windows lose is read again with windows measured from it (pd/bit_recovery.h); a message found
// so, with a right CRC, replaces the transmission's cells, symbols and words in the lists and is
// marked Recovered. Wherever the fixed windows give a packet the lists are the same either way.
void DecodeCapture(std::span<const int32_t> edgeTimes, TDecodeLists& lists,
                   TBitRecovery recovery = TBitRecovery::On);

// Builds the packet of the message whose header word is lists.Words[headerIndex] (the ordered set is
// the word before it, the objects the words after it), names and describes it, adds its object
// notes and appends it to lists.Packets. Objects the header counts beyond the end of Words are 0.
void AddMessagePacket(TDecodeLists& lists, size_t headerIndex, int32_t startTick, int32_t endTick,
                      int32_t sopKind);

// Appends a reset packet (SopKind 5 or 6) named name.
void AddResetPacket(TDecodeLists& lists, int32_t startTick, int32_t endTick, int32_t sopKind,
                    std::string_view name);

}  // namespace tq
