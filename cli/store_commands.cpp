// pack, unpack and store: the packed-data functions of the program, headless.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "files/atomic_file.h"
#include "files/output_files.h"
#include "misc/appended_store.h"
#include "misc/lzhuf.h"
#include "misc/lzhuf_pack.h"

namespace tq::cli {

namespace {

// Reads the whole file in binary mode. It returns nullopt when the file cannot be opened or the
// stream goes bad while reading. An empty file gives an empty vector, not nullopt.
std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (in.bad()) return std::nullopt;
    return bytes;
}

// Through the program's writer: an old file is replaced only once the new one is whole, and a
// device, a FIFO or "-" (standard output) is written in place.
bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    return WriteFileAtomically(path, bytes);
}

// Prints "tq740-cli: PATH: WHAT" on stderr and returns exit status 1, so a caller can write return
// Fail(...). Wrong argument counts return 2 instead.
int Fail(const char* what, const std::string& path) {
    std::fprintf(stderr, "tq740-cli: %s: %s\n", path.c_str(), what);
    return 1;
}

// The largest decoded size the tool believes; a container's stream must also reach it.
constexpr size_t kLargestUnpack = 256u << 20;

}  // namespace

// Takes exactly two arguments, IN and OUT. It reads IN whole, packs it with LzhufPack and writes
// the packed bytes to OUT through WriteBytes.
int RunPack(const Args& args) {
    if (args.size() != 2) {
        std::fputs("usage: tq740-cli pack IN OUT\n", stderr);
        return 2;
    }
    std::optional<std::vector<uint8_t>> in = ReadBytes(args[0]);
    if (!in) return Fail("cannot read the file", args[0]);
    // Any input larger than 0xFFFFFFFF bytes (4,294,967,295) is refused before packing starts.
    if (in->size() > 0xFFFFFFFFu) return Fail("too large for a container", args[0]);
    // This check comes after the read and before the write, so an OUT that names IN is refused
    // rather than overwritten.
    if (SameFile(args[0], args[1])) return Fail("is the input; name an output file", args[1]);
    if (!WriteBytes(args[1], LzhufPack(*in))) return Fail("cannot write the file", args[1]);
    return 0;
}

int RunUnpack(const Args& args) {
    if (args.size() != 2) {
        std::fputs("usage: tq740-cli unpack IN OUT\n", stderr);
        return 2;
    }
    std::optional<std::vector<uint8_t>> in = ReadBytes(args[0]);
    if (!in) return Fail("cannot read the file", args[0]);
    // Input shorter than kContainerHeadSize is refused without calling the decoder.
    if (in->size() < kContainerHeadSize)
        return Fail("not a container (shorter than its 14-byte head)", args[0]);
    bool cutShort = false;
    // The decoded size is capped at kLargestUnpack, which is 256 << 20 = 268,435,456 bytes. The
    // cutShort flag separates a stream that ends early from a size that is not believable.
    std::optional<std::vector<uint8_t>> decoded = DecodeContainer(*in, kLargestUnpack, &cutShort);
    // cutShort is tested first because a nullopt result covers both failures.
    if (!decoded && cutShort)
        return Fail("damaged container (its stream ends before the decoded size is reached)", args[0]);
    if (!decoded) return Fail("not a container (its decoded size is not believable)", args[0]);
    // OUT is compared with IN only after decoding succeeds, so a bad input reports its own problem
    // first.
    if (SameFile(args[0], args[1])) return Fail("is the input; name an output file", args[1]);
    if (!WriteBytes(args[1], *decoded)) return Fail("cannot write the file", args[1]);
    return 0;
}

// With one argument it lists the store's entries; with three it decodes entry INDEX into OUT.
int RunStore(const Args& args) {
    if (args.size() != 1 && args.size() != 3) {
        std::fputs("usage: tq740-cli store EXE [INDEX OUT]\n", stderr);
        return 2;
    }
    const std::string& exe = args[0];
    std::optional<int> count = StoreCount(std::filesystem::path(exe));
    if (!count) return Fail("no data store at its end (or a damaged one)", exe);
    if (args.size() == 1) {
        // Only indices 0 to 4 have a name; any later entry prints an empty name.
        static const char* kNames[] = {"Simplified Chinese text table", "Traditional Chinese text table",
                                       "English text table", "main-processor firmware (Intel HEX)",
                                       "MiniMCU program (Intel HEX)"};
        std::printf("%d entries\n", *count);
        for (int i = 0; i < *count; ++i) {
            std::vector<uint8_t> entry = ReadStoreEntry(std::filesystem::path(exe), i);
            // An empty entry is not decoded. A failed decode prints 0 decoded bytes beside the
            // packed size.
            std::optional<std::vector<uint8_t>> decoded =
                entry.empty() ? std::nullopt : DecodeContainer(entry, kLargestUnpack);
            std::printf("%d\t%zu bytes packed\t%zu bytes\t%s\n", i, entry.size(),
                        decoded ? decoded->size() : 0, i < 5 ? kNames[i] : "");
        }
        return 0;
    }
    char* end = nullptr;
    long index = std::strtol(args[1].c_str(), &end, 10);
    // Rejects an empty index, trailing characters ("3x" leaves end on 'x'), negatives and anything
    // at or beyond the count. With 5 entries, "5" is refused.
    if (args[1].empty() || *end != '\0' || index < 0 || index >= *count) {
        std::fprintf(stderr, "tq740-cli: %s: no entry %s (the store has %d)\n", exe.c_str(), args[1].c_str(),
                     *count);
        return 1;
    }
    std::vector<uint8_t> entry = ReadStoreEntry(std::filesystem::path(exe), static_cast<int>(index));
    bool cutShort = false;
    // An entry shorter than the head goes straight to the "empty or damaged" message.
    std::optional<std::vector<uint8_t>> decoded =
        entry.size() < kContainerHeadSize ? std::nullopt : DecodeContainer(entry, kLargestUnpack, &cutShort);
    if (!decoded) {
        std::fprintf(
            stderr, "tq740-cli: %s: entry %ld is %s\n", exe.c_str(), index,
            cutShort ? "damaged (its stream ends before the decoded size is reached)" : "empty or damaged");
        return 1;
    }
    if (!WriteBytes(args[2], *decoded)) return Fail("cannot write the file", args[2]);
    return 0;
}

}  // namespace tq::cli
