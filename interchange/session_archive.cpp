/*
 * Handles the zip side of a session through libzip: opening from a path or a memory buffer,
 * reading small members whole, listing the numbered logic chunks, and handing their inflated bytes
 * to a visitor in order. ReadSessionChunks picks one of two routes. When MembersFitWhole allows
 * it, a MemberInflater inflates whole chunks on several threads and they are cut into blocks here.
 * Otherwise one reading thread inflates chunk after chunk into a BlockPipeline of a few blocks,
 * which the calling thread drains and gives back. On both routes each chunk ends with an empty end
 * call, and a false from the visitor stops the reading with no problem.
 */
#include "interchange/session_archive.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "interchange/block_pipeline.h"
#include "interchange/member_inflater.h"
#include "interchange/text_fields.h"

namespace tq {

namespace {

// Bounds the memory of streaming to kPipelineBlocks times blockSize while letting inflation run
// ahead of the visitor.
constexpr size_t kPipelineBlocks = 4;

struct ZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using ZipEntry = std::unique_ptr<zip_file_t, ZipFileCloser>;

std::string SizeText(uint64_t bytes) {
    // Sizes are rounded down to whole units: 1,572,864 bytes shows as "1 MB", 1,023 bytes as "1023
    // bytes".
    if (bytes >= (uint64_t{1} << 20)) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= (uint64_t{1} << 10)) return std::to_string(bytes >> 10) + " KB";
    return std::to_string(bytes) + " bytes";
}

// The N of "<prefix>-N", written without leading zeros; nothing for other names.
std::optional<uint64_t> ChunkNumber(std::string_view name, const std::string& prefix) {
    // With prefix "L": "L-12" gives 12. "L" alone and "L-" give nothing here, because at least one
    // character must follow the dash.
    if (name.size() <= prefix.size() + 1 || name.substr(0, prefix.size()) != prefix ||
        name[prefix.size()] != '-') {
        return std::nullopt;
    }
    std::string_view digits = name.substr(prefix.size() + 1);
    std::optional<uint64_t> number = ParseWholeNumber(digits);
    // Zero and leading zeros are refused, so "L-012" and "L-0" do not count as chunks and each
    // number has one spelling.
    if (!number || *number == 0 || digits.front() == '0') return std::nullopt;
    return number;
}

// Inflates one chunk block by block: nextBlock() gives the buffer to fill (nullptr when the reading
// should stop), filled(buffer, bytes) takes it back, with 0 bytes at the chunk's end. False with a
// problem on a damaged chunk (and with none when nextBlock stopped the reading).
template <typename NextBlock, typename Filled>
bool InflateChunk(zip_t* archive, const std::string& name, size_t blockSize, NextBlock&& nextBlock,
                  Filled&& filled, std::string& problem) {
    zip_stat_t stat;
    // Both the open and the stat must succeed. The stat's size is used below to catch a chunk that
    // inflates to fewer bytes than recorded.
    ZipEntry entry(zip_fopen(archive, name.c_str(), 0));
    if (!entry || zip_stat(archive, name.c_str(), 0, &stat) != 0) {
        problem = "cannot read the logic chunk \"" + name + "\"";
        return false;
    }
    zip_uint64_t total = 0;
    for (;;) {
        uint8_t* block = nextBlock();
        // The pipeline gave no block, so the reading was stopped; problem stays empty so that this
        // reads as a stop, not damage.
        if (block == nullptr) return false;
        zip_int64_t got = zip_fread(entry.get(), block, blockSize);
        if (got < 0) {
            problem = "the logic chunk \"" + name + "\" is damaged or cut short";
            return false;
        }
        // Called for the zero-byte read too, so the block last taken is handed back instead of
        // lost.
        filled(block, static_cast<size_t>(got));
        if (got == 0) break;
        total += static_cast<zip_uint64_t>(got);
    }
    // A short chunk is a problem only when the archive records its size; otherwise whatever
    // inflated is accepted.
    if ((stat.valid & ZIP_STAT_SIZE) != 0 && total != stat.size) {
        problem = "the logic chunk \"" + name + "\" is cut short";
        return false;
    }
    return true;
}

// The reading thread's side of the pipeline: every chunk inflated into the pipeline's blocks,
// each chunk followed by its end mark.
void InflateChunksInto(zip_t* archive, const std::vector<std::string>& chunks, BlockPipeline& pipeline) {
    // The block from a chunk's zero-byte read never reaches PutFilled, so it is kept here and
    // reused for the next chunk. Taking a fresh block each time would leave one fewer in
    // circulation after every chunk.
    uint8_t* spare = nullptr;  // a block that came back empty at a chunk's end
    auto nextBlock = [&] { return spare != nullptr ? std::exchange(spare, nullptr) : pipeline.TakeEmpty(); };
    std::string problem;
    for (size_t part = 0; part < chunks.size(); ++part) {
        auto filled = [&](uint8_t* block, size_t bytes) {
            if (bytes == 0) {
                spare = block;
            } else {
                pipeline.PutFilled({block, bytes, part, false});
            }
        };
        // On damage or a stop, the remaining chunks are skipped and problem carries the message,
        // or stays empty after a stop.
        if (!InflateChunk(archive, chunks[part], pipeline.BlockSize(), nextBlock, filled, problem)) break;
        // The end mark has no data; the scanning side passes it to the visitor as chunkEnd.
        pipeline.PutFilled({nullptr, 0, part, true});
    }
    // Reached on every path out of the loop, so the scanning side learns that the reading ended
    // and with which problem.
    pipeline.Finish(std::move(problem));
}

// Stops the pipeline and waits for the reading thread however the scanning side leaves.
class ReaderThread {
public:
    ReaderThread(zip_t* archive, const std::vector<std::string>& chunks, BlockPipeline& pipeline)
        : pipeline_(pipeline),
          thread_([archive, &chunks, &pipeline] { InflateChunksInto(archive, chunks, pipeline); }) {}
    // Stop comes before join because the reading thread may be waiting for a block the scanning
    // side will no longer give back after it leaves early.
    ~ReaderThread() {
        pipeline_.Stop();
        thread_.join();
    }
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;

private:
    BlockPipeline& pipeline_;
    std::thread thread_;
};

// One stream of inflation on a second thread, for chunks too large to hold whole.
std::string StreamChunks(zip_t* archive, const std::vector<std::string>& chunks, size_t blockSize,
                         const ChunkVisitor& visit) {
    BlockPipeline pipeline(kPipelineBlocks, blockSize);
    // Declared after the pipeline, so it is destroyed first: its destructor still uses the
    // pipeline.
    ReaderThread reader(archive, chunks, pipeline);
    while (std::optional<BlockPipeline::Filled> filled = pipeline.TakeFilled()) {
        bool more =
            visit(std::span<const uint8_t>(filled->Data, filled->Length), filled->Part, filled->PartEnd);
        // The block returns to the pool right after the visit, so the visitor must not keep the
        // span.
        pipeline.GiveBack(filled->Data);
        // The visitor stopped: no problem, and the reader's destructor stops the reading thread.
        if (!more) return {};
    }
    // Set by the reading thread's Finish; empty when every chunk was read.
    return pipeline.Problem();
}

// Whole chunks inflated side by side, handed out in order and looked through in blocks.
std::string InflateWholeChunks(zip_t* archive, std::vector<ZipMember> members, size_t blockSize,
                               const ChunkVisitor& visit) {
    MemberInflater inflater(archive, std::move(members), kInflateThreads, kHeldMembers);
    for (size_t chunk = 0;; ++chunk) {
        std::optional<std::span<const uint8_t>> bytes = inflater.Next();
        // Nothing comes after the last chunk or after a failure; Problem tells the two apart by
        // being empty on success.
        if (!bytes) return inflater.Problem();
        // A 600 KiB chunk with 256 KiB blocks is visited as 256, 256 and 88 KiB, then once more
        // with no bytes and chunkEnd set.
        for (size_t at = 0; at < bytes->size(); at += blockSize) {
            if (!visit(bytes->subspan(at, std::min(blockSize, bytes->size() - at)), chunk, false)) return {};
        }
        if (!visit({}, chunk, true)) return {};
    }
}

}  // namespace

namespace {

std::string OpenProblem(int error) {
    zip_error_t zipError;
    zip_error_init_with_code(&zipError, error);
    // Not a zip archive, or an inconsistent one, means the file is no session; other libzip errors
    // are quoted in libzip's words.
    std::string problem = error == ZIP_ER_NOZIP || error == ZIP_ER_INCONS
                              ? std::string("not a sigrok session (not a zip archive)")
                              : std::string("cannot open: ") + zip_error_strerror(&zipError);
    zip_error_fini(&zipError);
    return problem;
}

}  // namespace

ZipArchive OpenSessionArchive(const std::filesystem::path& path, std::string& problem) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive == nullptr) problem = OpenProblem(error);
    return ZipArchive(archive);
}

ZipArchive OpenSessionBytes(std::span<const uint8_t> bytes, std::string& problem) {
    zip_error_t error;
    zip_error_init(&error);
    // The last argument 0 tells libzip not to free the buffer, so bytes must outlive the archive.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (archive == nullptr) {
        problem = OpenProblem(zip_error_code_zip(&error));
        // A source that failed to open stays the caller's and is freed here; once open, the
        // archive owns it and zip_discard frees both.
        if (source != nullptr) zip_source_free(source);
    }
    zip_error_fini(&error);
    return ZipArchive(archive);
}

MemberText ReadSmallMember(zip_t* archive, const std::string& name, size_t maxBytes) {
    MemberText member;
    zip_stat_t stat;
    if (zip_stat(archive, name.c_str(), 0, &stat) != 0) {
        member.Missing = true;
        member.Problem = "no \"" + name + "\" member";
        return member;
    }
    // A size that is not known cannot be checked against maxBytes or used to size the buffer, so
    // the member is refused.
    if ((stat.valid & ZIP_STAT_SIZE) == 0) {
        member.Problem = "the size of the \"" + name + "\" member is not known";
        return member;
    }
    // The limit is checked before the buffer is allocated, so an oversized member costs no memory.
    if (stat.size > maxBytes) {
        member.Problem = "the \"" + name + "\" member is too large (" + SizeText(stat.size) + "; at most " +
                         SizeText(maxBytes) + ")";
        return member;
    }
    ZipEntry entry(zip_fopen(archive, name.c_str(), 0));
    std::string text(static_cast<size_t>(stat.size), '\0');
    zip_int64_t got = entry ? zip_fread(entry.get(), text.data(), stat.size) : -1;
    // A read that fails or falls short of the recorded size counts as damage.
    if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
        member.Problem = "the \"" + name + "\" member is damaged";
        return member;
    }
    member.Text = std::move(text);
    return member;
}

ChunkList SessionChunks(zip_t* archive, const std::string& prefix) {
    ChunkList list;
    std::vector<uint64_t> numbers;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    bool whole = false;
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
        if (name == nullptr) continue;
        // Numbered names are gathered for sorting; a member named exactly the prefix is only
        // noted.
        if (std::optional<uint64_t> number = ChunkNumber(name, prefix)) {
            numbers.push_back(*number);
        } else if (name == prefix) {
            whole = true;
        }
    }
    std::sort(numbers.begin(), numbers.end());
    // Sorted and deduplicated so that the check below can compare each number with its position.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (size_t i = 0; i < numbers.size(); ++i) {
        // The numbers must be exactly 1..k: {1, 2, 4} fails at position 2 with "<prefix>-3"
        // missing, because a gap would place later samples too early.
        if (numbers[i] != i + 1) {
            list.Problem = "the logic chunk \"" + prefix + "-" + std::to_string(i + 1) + "\" is missing";
            return list;
        }
        list.Names.push_back(prefix + "-" + std::to_string(i + 1));
    }
    // The unnumbered member is used only when there are no numbered chunks.
    if (list.Names.empty() && whole) list.Names.push_back(prefix);
    return list;
}

std::string ReadSessionChunks(zip_t* archive, const std::vector<std::string>& chunks, size_t blockSize,
                              const ChunkVisitor& visit) {
    // Whole-chunk inflation is used only when MembersFitWhole accepts every chunk; otherwise all
    // of them are streamed.
    if (std::optional<std::vector<ZipMember>> members = MembersFitWhole(archive, chunks)) {
        return InflateWholeChunks(archive, std::move(*members), blockSize, visit);
    }
    return StreamChunks(archive, chunks, blockSize, visit);
}

}  // namespace tq
