#pragma once
// The zip side of a session file: opening it, its small members, and its logic chunks read in
// order block by block, inflated on other threads while the caller looks through the blocks.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tq {

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipArchive = std::unique_ptr<zip_t, ZipCloser>;

// Nothing with a problem when the file is no zip archive or cannot be opened.
ZipArchive OpenSessionArchive(const std::filesystem::path& path, std::string& problem);
// The same for a session held in memory; bytes must outlive the archive.
ZipArchive OpenSessionBytes(std::span<const uint8_t> bytes, std::string& problem);

struct MemberText {
    std::optional<std::string> Text;
    bool Missing = false;  // there is no such member (Problem says so too)
    std::string Problem;   // when Text is empty
};

// Reads a small member whole: missing, larger than maxBytes and unreadable are told apart.
MemberText ReadSmallMember(zip_t* archive, const std::string& name, size_t maxBytes);

struct ChunkList {
    std::vector<std::string> Names;
    std::string Problem;  // a chunk of the sequence is missing
};

// The logic chunk names in order: "<prefix>-1", "<prefix>-2", ... or the single "<prefix>". A gap
// in the numbers is a problem: the samples after it would be read too early.
ChunkList SessionChunks(zip_t* archive, const std::string& prefix);

// Bytes of one block of chunk `chunk`; called once more with no bytes and chunkEnd at each chunk's
// end. Returns false to stop the reading.
using ChunkVisitor = std::function<bool(std::span<const uint8_t> bytes, size_t chunk, bool chunkEnd)>;

// Reads the chunks in order and gives them to visit block by block (at most blockSize bytes). Small
// enough chunks are inflated whole on two threads; others are streamed on one. The problem when a
// chunk is damaged; empty when everything was read or visit stopped the reading.
std::string ReadSessionChunks(zip_t* archive, const std::vector<std::string>& chunks, size_t blockSize,
                              const ChunkVisitor& visit);

}  // namespace tq
