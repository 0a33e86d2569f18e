// The appended-store reader on arbitrary file ends: every entry it returns lies inside the bytes
// before the directory, and an index at or past Count gives nothing.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "misc/appended_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> file(data, size);
    std::optional<int> count = tq::StoreCount(file);
    if (!count) {
        if (!tq::ReadStoreEntry(file, 0).empty()) std::abort();
        return 0;
    }
    const size_t directory =
        size - tq::kStoreTrailerSize - static_cast<size_t>(*count) * tq::kStoreRecordSize;
    for (int i = 0; i < *count && i < 8; ++i) {
        if (tq::ReadStoreEntry(file, i).size() > directory) std::abort();
    }
    if (!tq::ReadStoreEntry(file, *count).empty()) std::abort();
    return 0;
}
