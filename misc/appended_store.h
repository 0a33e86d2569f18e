#pragma once
// The data store appended to the program's executable: the entries' containers, a directory of
// 60-byte records scrambled with StoreKey, the entry count (i32, 8 bytes before the end) and a
// 4-byte tail. Entries: 0..2 the text tables of the three languages, 3 the main-processor firmware
// and 4 the auxiliary-processor program, both as Intel HEX text.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace tq {

inline constexpr std::array<uint8_t, 7> StoreKey = {0x5A, 0xC3, 0x17, 0x8E, 0x3B, 0xD4, 0x69};
inline constexpr size_t kStoreRecordSize = 60;
inline constexpr size_t kStoreRecordOffsetField = 52;
inline constexpr size_t kStoreRecordSizeField = 56;
inline constexpr size_t kStoreTrailerSize = 8;  // Count and the tail

enum StoreEntry : int {
    kStoreSimplifiedTable = 0,
    kStoreTraditionalTable = 1,
    kStoreEnglishTable = 2,
    kStoreMainFirmware = 3,
    kStoreMiniMcuFirmware = 4,
};
inline constexpr int kStoreEntryCount = 5;

// One entry's bytes from a whole file that ends in a store; empty when the index is not below
// Count or the file does not hold a sound store (cut short, Count out of range, a record that
// points outside the file).
std::vector<uint8_t> ReadStoreEntry(std::span<const uint8_t> file, int index);
// Count of a sound store at the end of the file; nothing when there is none.
std::optional<int> StoreCount(std::span<const uint8_t> file);

// The same, read from a file on disk (only the trailer, the directory and the entry are read).
std::vector<uint8_t> ReadStoreEntry(const std::filesystem::path& file, int index);
std::optional<int> StoreCount(const std::filesystem::path& file);

// The store for the entries (containers), to be appended to a file of `prefixSize` bytes: entry
// data, scrambled directory, Count, tail.
std::vector<uint8_t> BuildStore(const std::vector<std::vector<uint8_t>>& entries, uint64_t prefixSize);

// Where LoadStoreEntry reads from. By default every entry comes from the running executable. A
// program that runs against the virtual instrument (and the tests) takes the firmware entries 3
// and 4 from the demonstration store instead; tests may also name another file for all entries.
struct StoreSources {
    std::filesystem::path Program = "/proc/self/exe";
    std::optional<std::filesystem::path> Firmware;  // entries 3 and 4 when set
};
void SetStoreSources(StoreSources sources);
const StoreSources& CurrentStoreSources();

// File name of the demonstration store that the build puts beside the program (installed with the
// program's other shipped files, see FindProgramFile).
inline constexpr const char* kDemonstrationStoreName = "tq740-demo.store";
// The demonstration store that belongs to the given executable, when it is there.
std::optional<std::filesystem::path> FindDemonstrationStore(const std::filesystem::path& executable);
// Entries 3 and 4 come from the demonstration store beside the executable (when found); used with
// --simulate. True when it was found.
bool UseDemonstrationFirmware(const std::filesystem::path& executable);

// A copy of entry `index` of the store (see StoreSources); empty when index is not below Count or
// the store is missing or damaged.
std::vector<uint8_t> LoadStoreEntry(int index);
// The entry decoded (LoadStoreEntry, then LzhufDecode); nothing when the entry is empty or does
// not decode.
std::optional<std::vector<uint8_t>> DecodeStoreEntry(int index);

}  // namespace tq
