/*
 * Rebuilds extended-message payloads from their chunks. ReadExtendedHeader unpacks the extended
 * header word. TChunkAssembler::Take then either returns an unchunked payload whole or adds the
 * chunk to a per-key Message in Messages_. Repeats, gaps and restarts are reported through
 * TChunkTake, and the Message is dropped after its last chunk.
 */
#include "pd/extended_chunks.h"

#include <algorithm>

#include "pd/message_fields.h"

namespace tq {

TExtendedHeader ReadExtendedHeader(uint16_t word) {
    return {PdWordValue(pdf::kExtChunked, word) != 0, int(PdWordValue(pdf::kExtChunkNumber, word)),
            PdWordValue(pdf::kExtRequestChunk, word) != 0, int(PdWordValue(pdf::kExtDataSize, word))};
}

TChunkAssembler::Message* TChunkAssembler::Find(int key) {
    for (Message& m : Messages_)
        if (m.Key == key) return &m;
    return nullptr;
}

TChunkTake TChunkAssembler::Take(int key, int messageId, const TExtendedHeader& ext,
                                 std::span<const uint8_t> payload) {
    TChunkTake t;
    // A chunk request carries no payload, so the take stays empty.
    if (ext.RequestChunk) return t;
    if (!ext.Chunked) {
        const size_t size = std::min<size_t>(size_t(ext.DataSize), payload.size());
        t.Part = payload.first(size);
        t.Complete = true;
        t.Whole.assign(t.Part.begin(), t.Part.end());
        // The payload was shorter than DataSize; only the bytes present are returned.
        if (size_t(ext.DataSize) > payload.size()) t.TruncatedTo = int(payload.size());
        return t;
    }
    const int offset = ext.ChunkNumber * kMaxExtendedChunkBytes;
    // The bytes this chunk should carry: 0 once the offset passes DataSize, and less than a full
    // chunk for the last one.
    const size_t expected = size_t(std::clamp(ext.DataSize - offset, 0, kMaxExtendedChunkBytes));
    t.Part = payload.first(std::min(expected, payload.size()));
    Message* m = Find(key);
    if (ext.ChunkNumber == 0) {
        // The first chunk sent again (no GoodCRC came) is not a new message.
        const bool retry = m && m->NextChunk == 1 && m->MessageId == messageId && m->DataSize == ext.DataSize;
        // An unfinished earlier message under this key is being replaced; LeftBehind reports how
        // far it got.
        if (m && !m->Broken && m->NextChunk > 0 && !retry) t.LeftBehind = m->NextChunk;
        if (!m) m = &Messages_.emplace_back();
        *m = Message{key, ext.DataSize, 0, messageId, false, {}};
    } else if (!m || m->DataSize != ext.DataSize) {
        // Started mid-message, so it is tracked as Broken: later chunks advance NextChunk but
        // their bytes are not kept.
        t.NotFromStart = true;
        if (!m) m = &Messages_.emplace_back();
        *m = Message{key, ext.DataSize, ext.ChunkNumber, messageId, true, {}};
    } else if (ext.ChunkNumber < m->NextChunk && messageId == m->MessageId) {
        t.Repeated = true;
        return t;
    } else if (ext.ChunkNumber != m->NextChunk) {
        // For example, if NextChunk is 2 and chunk 5 arrives, chunks 2 to 4 are reported missing.
        t.MissingFrom = m->NextChunk;
        t.MissingTo = std::max(m->NextChunk, ext.ChunkNumber - 1);
        m->Broken = true;
    }
    if (!m->Broken) m->Data.insert(m->Data.end(), t.Part.begin(), t.Part.end());
    m->NextChunk = ext.ChunkNumber + 1;
    m->MessageId = messageId;
    // More chunks are still expected.
    if (offset + int(expected) < ext.DataSize) return t;
    if (!m->Broken && int(m->Data.size()) >= ext.DataSize) {
        t.Complete = true;
        t.Whole = std::move(m->Data);
        t.Whole.resize(size_t(ext.DataSize));
    } else {
        t.Incomplete = true;
    }
    // The message is removed after its last chunk, whether it completed or not.
    Messages_.erase(Messages_.begin() + (m - Messages_.data()));
    return t;
}

}  // namespace tq
