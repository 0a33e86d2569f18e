// The appended-store reader on arbitrary file ends: every entry it returns lies inside the bytes
// before the directory, an index at or past Count gives nothing, and an entry decodes to its
// stated size or is refused. The first byte chooses the input's shape: odd, the rest is the end of
// a file as it is; even, the rest is cut into entries that are made into a sound store behind a
// short prefix (so that runs reach the directory and the entries rather than stopping at the
// trailer), which must read back entry for entry before its bytes are spoilt at one place.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "misc/appended_store.h"
#include "misc/lzhuf.h"

namespace {

// Entries of the rest: its first byte gives the count (0..5), the others are split evenly.
std::vector<std::vector<uint8_t>> SplitEntries(std::span<const uint8_t> rest) {
    if (rest.empty()) return {};
    const size_t count = rest[0] % 6;
    rest = rest.subspan(1);
    std::vector<std::vector<uint8_t>> entries;
    for (size_t i = 0; i < count; ++i) {
        const size_t begin = rest.size() * i / count, end = rest.size() * (i + 1) / count;
        entries.emplace_back(rest.begin() + static_cast<std::ptrdiff_t>(begin),
                             rest.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return entries;
}

void CheckFile(std::span<const uint8_t> file) {
    std::optional<int> count = tq::StoreCount(file);
    if (!count) {
        if (!tq::ReadStoreEntry(file, 0).empty()) std::abort();
        return;
    }
    const size_t directory =
        file.size() - tq::kStoreTrailerSize - static_cast<size_t>(*count) * tq::kStoreRecordSize;
    for (int i = 0; i < *count && i < 8; ++i) {
        std::vector<uint8_t> entry = tq::ReadStoreEntry(file, i);
        if (entry.size() > directory) std::abort();
        uint32_t stated = 0;
        if (entry.size() >= tq::kContainerHeadSize) {
            for (int k = 3; k >= 0; --k) stated = (stated << 8) | entry[tq::kDecodedSizeOffset + k];
        }
        std::optional<std::vector<uint8_t>> decoded = tq::DecodeContainer(entry, 1 << 16);
        if (decoded && decoded->size() != stated) std::abort();
    }
    if (!tq::ReadStoreEntry(file, *count).empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::span<const uint8_t> rest(data + 1, size - 1);
    if (data[0] & 1) {
        CheckFile(rest);
        return 0;
    }
    const std::vector<std::vector<uint8_t>> entries = SplitEntries(rest);
    const size_t prefix = data[0] >> 1;
    std::vector<uint8_t> file(prefix, 0x7F);
    const std::vector<uint8_t> store = tq::BuildStore(entries, prefix);
    file.insert(file.end(), store.begin(), store.end());
    if (tq::StoreCount(file) != static_cast<int>(entries.size())) std::abort();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (tq::ReadStoreEntry(file, static_cast<int>(i)) != entries[i]) std::abort();
    }
    CheckFile(file);
    // One byte spoilt, at a place the input chooses: the reader still stays inside the file.
    if (!rest.empty()) {
        file[rest[rest.size() - 1] * 257u % file.size()] ^= rest[0] | 1;
        CheckFile(file);
    }
    return 0;
}
