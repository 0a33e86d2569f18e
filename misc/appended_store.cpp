/*
 * Reads and writes a store appended to a file. It holds the entries' bytes, then a directory of
 * fixed-size records, each giving one entry's absolute offset and size as little-endian 32-bit
 * numbers and all scrambled with StoreKey, then a trailer whose first four bytes hold the record
 * count. Readers work either on bytes in memory or on a file opened afresh for each call, and
 * return empty or nullopt on anything out of bounds. A process-wide StoreSources picks the file
 * each entry is loaded from, and DecodeStoreEntry unpacks an entry with DecodeContainer.
 */
#include "misc/appended_store.h"

#include <fstream>
#include <limits>

#include "misc/lzhuf.h"
#include "misc/program_files.h"

namespace tq {

namespace {

uint32_t U32(std::span<const uint8_t> b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Count from the trailer, when the directory it implies fits into a file of this size.
std::optional<int> CountFromTrailer(std::span<const uint8_t> trailer, uint64_t fileSize) {
    if (fileSize < kStoreTrailerSize || trailer.size() < 4) return std::nullopt;
    // Read as signed, so a count with the top bit set is rejected instead of being taken as a huge
    // count.
    int32_t count = static_cast<int32_t>(U32(trailer, 0));
    if (count < 0 || static_cast<uint64_t>(count) * kStoreRecordSize > fileSize - kStoreTrailerSize)
        return std::nullopt;
    return count;
}

struct EntryPlace {
    uint64_t Offset = 0;
    uint64_t Size = 0;
};

// Unscrambles directory record `index` (byte i of the directory goes with key byte i mod 7) and
// checks that its data lies inside the part of the file before the directory.
std::optional<EntryPlace> PlaceFromRecord(std::span<const uint8_t> record, int index,
                                          uint64_t directoryStart) {
    std::array<uint8_t, kStoreRecordSize> plain{};
    const size_t first = static_cast<size_t>(index) * kStoreRecordSize;
    for (size_t i = 0; i < kStoreRecordSize; ++i)
        plain[i] = record[i] ^ StoreKey[(first + i) % StoreKey.size()];
    EntryPlace place{U32(plain, kStoreRecordOffsetField), U32(plain, kStoreRecordSizeField)};
    // Written as a subtraction so offset plus size cannot overflow; the entry must end at or
    // before the directory start.
    if (place.Offset > directoryStart || place.Size > directoryStart - place.Offset) return std::nullopt;
    return place;
}

std::optional<std::vector<uint8_t>> ReadRange(std::ifstream& in, uint64_t offset, uint64_t size) {
    // The full size is allocated before reading; PlaceFromRecord has already bounded it by the
    // directory start.
    std::vector<uint8_t> bytes(size);
    in.seekg(static_cast<std::streamoff>(offset));
    if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
        return std::nullopt;
    return bytes;
}

struct OpenStore {
    std::ifstream In;
    uint64_t Size = 0;
    int Count = 0;
};

std::optional<OpenStore> Open(const std::filesystem::path& file) {
    OpenStore store;
    store.In.open(file, std::ios::binary);
    if (!store.In) return std::nullopt;
    store.In.seekg(0, std::ios::end);
    std::streamoff end = store.In.tellg();
    if (end < static_cast<std::streamoff>(kStoreTrailerSize)) return std::nullopt;
    store.Size = static_cast<uint64_t>(end);
    // Only the count field of the trailer is read; its other bytes are not checked.
    std::optional<std::vector<uint8_t>> trailer = ReadRange(store.In, store.Size - kStoreTrailerSize, 4);
    if (!trailer) return std::nullopt;
    std::optional<int> count = CountFromTrailer(*trailer, store.Size);
    if (!count) return std::nullopt;
    store.Count = *count;
    return store;
}

StoreSources& Sources() {
    static StoreSources sources;
    return sources;
}

}  // namespace

std::optional<int> StoreCount(std::span<const uint8_t> file) {
    if (file.size() < kStoreTrailerSize) return std::nullopt;
    return CountFromTrailer(file.subspan(file.size() - kStoreTrailerSize), file.size());
}

std::vector<uint8_t> ReadStoreEntry(std::span<const uint8_t> file, int index) {
    std::optional<int> count = StoreCount(file);
    if (!count || index < 0 || index >= *count) return {};
    // The directory sits just before the trailer: file size minus the trailer minus count records.
    const uint64_t directoryStart =
        file.size() - kStoreTrailerSize - static_cast<uint64_t>(*count) * kStoreRecordSize;
    auto record =
        file.subspan(directoryStart + static_cast<size_t>(index) * kStoreRecordSize, kStoreRecordSize);
    std::optional<EntryPlace> place = PlaceFromRecord(record, index, directoryStart);
    if (!place) return {};
    // Offsets are absolute within the whole file, counting any prefix before the store.
    auto data = file.subspan(place->Offset, place->Size);
    return {data.begin(), data.end()};
}

std::optional<int> StoreCount(const std::filesystem::path& file) {
    std::optional<OpenStore> store = Open(file);
    if (!store) return std::nullopt;
    return store->Count;
}

std::vector<uint8_t> ReadStoreEntry(const std::filesystem::path& file, int index) {
    std::optional<OpenStore> store = Open(file);
    if (!store || index < 0 || index >= store->Count) return {};
    const uint64_t directoryStart =
        store->Size - kStoreTrailerSize - static_cast<uint64_t>(store->Count) * kStoreRecordSize;
    std::optional<std::vector<uint8_t>> record = ReadRange(
        store->In, directoryStart + static_cast<uint64_t>(index) * kStoreRecordSize, kStoreRecordSize);
    if (!record) return {};
    std::optional<EntryPlace> place = PlaceFromRecord(*record, index, directoryStart);
    if (!place) return {};
    std::optional<std::vector<uint8_t>> data = ReadRange(store->In, place->Offset, place->Size);
    // A failed or short read yields an empty entry, the same as a missing one.
    return data ? std::move(*data) : std::vector<uint8_t>{};
}

std::vector<uint8_t> BuildStore(const std::vector<std::vector<uint8_t>>& entries, uint64_t prefixSize) {
    std::vector<uint8_t> store;
    std::vector<uint8_t> directory(entries.size() * kStoreRecordSize, 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t record = i * kStoreRecordSize;
        // Offsets count from the start of the final file: with prefixSize 100 and entries of 5 and
        // 3 bytes, the records hold (100,5) and (105,3), and the directory starts at 108.
        PutU32(directory, record + kStoreRecordOffsetField, static_cast<uint32_t>(prefixSize + store.size()));
        PutU32(directory, record + kStoreRecordSizeField, static_cast<uint32_t>(entries[i].size()));
        store.insert(store.end(), entries[i].begin(), entries[i].end());
    }
    for (size_t i = 0; i < directory.size(); ++i) directory[i] ^= StoreKey[i % StoreKey.size()];
    store.insert(store.end(), directory.begin(), directory.end());
    std::vector<uint8_t> trailer(kStoreTrailerSize, 0);
    PutU32(trailer, 0, static_cast<uint32_t>(entries.size()));
    PutU32(trailer, 4, 0x30343754);  // "T740": marks the end of a store for a human reader
    store.insert(store.end(), trailer.begin(), trailer.end());
    return store;
}

void SetStoreSources(StoreSources sources) {
    Sources() = std::move(sources);
}

const StoreSources& CurrentStoreSources() {
    return Sources();
}

std::optional<std::filesystem::path> FindDemonstrationStore(const std::filesystem::path& executable) {
    return FindProgramFile(executable, kDemonstrationStoreName);
}

bool UseDemonstrationFirmware(const std::filesystem::path& executable) {
    std::optional<std::filesystem::path> demo = FindDemonstrationStore(executable);
    if (!demo) return false;
    // Copies the current sources so that only Firmware changes and Program stays as set.
    StoreSources sources = Sources();
    sources.Firmware = *demo;
    SetStoreSources(std::move(sources));
    return true;
}

std::vector<uint8_t> LoadStoreEntry(int index) {
    const StoreSources& sources = Sources();
    // Only the two firmware entries can come from a separate firmware file; any other index, and
    // firmware when no such file is set, reads from Program.
    const bool firmware = index == kStoreMainFirmware || index == kStoreMiniMcuFirmware;
    if (firmware && sources.Firmware) return ReadStoreEntry(*sources.Firmware, index);
    return ReadStoreEntry(sources.Program, index);
}

std::optional<std::vector<uint8_t>> DecodeStoreEntry(int index) {
    std::vector<uint8_t> entry = LoadStoreEntry(index);
    // An empty entry counts as missing, so an entry stored with no bytes also gives nullopt.
    if (entry.empty()) return std::nullopt;
    // No entry of the store decodes to more than a few megabytes; a larger size is damage.
    constexpr size_t kLargestEntry = 16u << 20;
    std::optional<std::vector<uint8_t>> decoded = DecodeContainer(entry, kLargestEntry);
    if (!decoded || decoded->empty()) return std::nullopt;
    return decoded;
}

}  // namespace tq
