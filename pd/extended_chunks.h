#pragma once
// Extended messages put back together from their chunks: the one assembler of the program, used by
// the contract tracker (the EPR offer) and by the full decode (every extended message, with what
// went wrong on the way).
#include <cstdint>
#include <span>
#include <vector>

namespace tq {

// A chunk carries at most 26 bytes of the data block (MaxExtendedMsgChunkLen).
inline constexpr int kMaxExtendedChunkBytes = 26;
// A data block holds at most 260 bytes (MaxExtendedMsgLen).
inline constexpr int kMaxExtendedMessageBytes = 260;

struct TExtendedHeader {
    bool Chunked = false;
    int ChunkNumber = 0;
    bool RequestChunk = false;
    int DataSize = 0;
};
TExtendedHeader ReadExtendedHeader(uint16_t word);

// What one chunk did to its message.
struct TChunkTake {
    std::span<const uint8_t> Part;  // this chunk's share of the data block (a view of the payload)
    bool Complete = false;          // the data block is whole: Whole holds it
    std::vector<uint8_t> Whole;
    // What went wrong on the way; -1 / false when nothing did.
    int LeftBehind = -1;        // a new message started while the one before still waited for this chunk
    bool NotFromStart = false;  // a later chunk of a message whose chunk 0 was not seen
    bool Repeated = false;      // a chunk taken in already (a retry): it changes nothing
    int MissingFrom = -1;       // chunks MissingFrom..MissingTo were skipped: the message is broken
    int MissingTo = -1;
    bool Incomplete = false;  // the last chunk of a broken message: nothing to decode
    int TruncatedTo = -1;     // unchunked: the payload ends before the Data Size (its length)
};

class TChunkAssembler {
public:
    // One extended message's chunk. key: what the chunks of one message share (SOP, type and the
    // sender's role); payload: the bytes after the extended header. A chunk request takes nothing.
    TChunkTake Take(int key, int messageId, const TExtendedHeader& header, std::span<const uint8_t> payload);
    // A reset or a new attach: every message under way is dropped.
    void Clear() { Messages_.clear(); }

private:
    struct Message {
        int Key = 0;
        int DataSize = 0;
        int NextChunk = 0;
        int MessageId = -1;
        bool Broken = false;
        std::vector<uint8_t> Data;
    };
    Message* Find(int key);

    std::vector<Message> Messages_;
};

}  // namespace tq
