// The appended store: built by BuildStore, read back whole, from a file, and refused when damaged.
#include <gtest/gtest.h>

#include <fstream>

#include "misc/appended_store.h"
#include "misc/lzhuf_pack.h"
#include "temp_folder.h"

namespace tq {
namespace {

// Copies the characters as bytes; an empty string gives an empty vector, which is how entry 1 of
// kEntries is made.
std::vector<uint8_t> Bytes(const std::string& s) {
    return {s.begin(), s.end()};
}

// Builds a pretend program followed by its store, so the store sits at the very end of the file
// where the readers look for it.
std::vector<uint8_t> ProgramWithStore(const std::vector<std::vector<uint8_t>>& entries) {
    std::vector<uint8_t> file = Bytes(
        "\x7f"
        "ELF pretend program bytes");
    // The program's length is passed as the base, so the recorded offsets count from the start of
    // the whole file; entry 0 is recorded at the program's length, as the next test shows with a
    // base of 1000.
    std::vector<uint8_t> store = BuildStore(entries, file.size());
    file.insert(file.end(), store.begin(), store.end());
    return file;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Entry 1 is empty on purpose: an empty result is then also a valid read, so emptiness alone
// proves failure only for indexes where no entry can exist.
const std::vector<std::vector<uint8_t>> kEntries = {Bytes("zero"), Bytes(""), Bytes("two two"), Bytes("3"),
                                                    Bytes("four")};

TEST(AppendedStore, EntriesReadBackAndIndexAtCountIsEmpty) {
    std::vector<uint8_t> file = ProgramWithStore(kEntries);
    ASSERT_EQ(StoreCount(file), 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadStoreEntry(file, i), kEntries[i]) << i;
    // An index equal to the count, or a negative one, gives an empty result.
    EXPECT_TRUE(ReadStoreEntry(file, 5).empty());
    EXPECT_TRUE(ReadStoreEntry(file, -1).empty());

    testing::TempFolder folder;
    WriteFile(folder / "program", file);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadStoreEntry(folder / "program", i), kEntries[i]) << i;
    EXPECT_TRUE(ReadStoreEntry(folder / "program", 5).empty());
    EXPECT_TRUE(ReadStoreEntry(folder / "missing", 0).empty());
}

TEST(AppendedStore, DirectoryIsScrambledWithTheKey) {
    std::vector<uint8_t> store = BuildStore({Bytes("abc")}, 1000);
    // Record 0's offset field (1000 = E8 03 00 00) at directory bytes 52..55, key bytes 52 % 7 = 3..
    const size_t directory = 3;
    for (size_t i = 0; i < 4; ++i) {
        uint8_t plain = store[directory + 52 + i] ^ StoreKey[(52 + i) % 7];
        // Fields are little-endian: i = 0 expects 0xE8, i = 1 expects 0x03, and the last two
        // expect 0x00.
        EXPECT_EQ(plain, (1000u >> (8 * i)) & 0xFF);
    }
}

TEST(AppendedStore, DamagedStoresGiveNothing) {
    const std::vector<uint8_t> sound = ProgramWithStore(kEntries);
    auto withCount = [&](int32_t count) {
        std::vector<uint8_t> f = sound;
        // The count is the first four bytes of the eight-byte trailer, little-endian and written
        // without the key; -1 becomes FF FF FF FF.
        for (int i = 0; i < 4; ++i) f[f.size() - 8 + i] = static_cast<uint8_t>(count >> (8 * i));
        return f;
    };
    auto withRecordField = [&](int record, size_t field, uint32_t value) {
        std::vector<uint8_t> f = sound;
        // The five 60-byte records sit just before the trailer. For record 2's size field, at is
        // size - 8 - 300 + 120 + 56, and the key positions are 176 to 179, so key bytes 1 to 4.
        size_t at = f.size() - 8 - 5 * 60 + record * 60 + field;
        for (size_t i = 0; i < 4; ++i) {
            size_t k = (record * 60 + field + i) % 7;
            f[at + i] = static_cast<uint8_t>(value >> (8 * i)) ^ StoreKey[k];
        }
        return f;
    };
    struct Case {
        const char* Name;
        std::vector<uint8_t> File;
        int Index;
    };
    // In "size that wraps", offset plus size overflows 32 bits; the reader must refuse it rather
    // than let it wrap back into range.
    const std::vector<Case> cases = {
        {"empty file", {}, 0},
        {"shorter than the trailer", Bytes("abc"), 0},
        {"cut short", std::vector<uint8_t>(sound.begin(), sound.end() - 3), 0},
        {"negative count", withCount(-1), 0},
        {"count larger than the file", withCount(1000000), 0},
        {"offset past the directory", withRecordField(2, 52, 0xFFFFFF00), 2},
        {"size past the directory", withRecordField(2, 56, 100000), 2},
        {"size that wraps", withRecordField(0, 56, 0xFFFFFFFF), 0},
    };
    testing::TempFolder folder;
    // Each case is read both from memory and from a written file, so both readers must refuse the
    // same damage.
    for (const Case& c : cases) {
        EXPECT_TRUE(ReadStoreEntry(c.File, c.Index).empty()) << c.Name;
        WriteFile(folder / "f", c.File);
        EXPECT_TRUE(ReadStoreEntry(folder / "f", c.Index).empty()) << c.Name;
    }
    // A damaged record spoils only its own entry.
    EXPECT_EQ(ReadStoreEntry(withRecordField(2, 56, 100000), 4), kEntries[4]);
}

TEST(AppendedStore, LoadStoreEntryTakesFirmwareFromTheDemonstrationStore) {
    testing::TempFolder folder;
    std::vector<std::vector<uint8_t>> program = {LzhufPack(Bytes("table")), {}, {}, {}, {}};
    std::vector<std::vector<uint8_t>> demo = {{}, {}, {}, LzhufPack(Bytes(":00000001FF\n")), Bytes("mini")};
    WriteFile(folder / "tq740", ProgramWithStore(program));
    // The demonstration store is a file of its own, so its base is 0; only entries 3 and 4 carry
    // data.
    WriteFile(folder / kDemonstrationStoreName, BuildStore(demo, 0));

    // The sources are shared state that later tests rely on, so they are saved here and restored
    // at the end.
    const StoreSources saved = CurrentStoreSources();
    // With no demonstration store, entry 3 of the program is empty: loading gives nothing and
    // decoding gives no value.
    SetStoreSources({folder / "tq740", std::nullopt});
    EXPECT_EQ(DecodeStoreEntry(0), Bytes("table"));
    EXPECT_TRUE(LoadStoreEntry(3).empty());
    EXPECT_FALSE(DecodeStoreEntry(3));

    // Once the demonstration store is in use, entries 3 and 4 come from it while entry 0 still
    // comes from the program.
    ASSERT_TRUE(UseDemonstrationFirmware(folder / "tq740"));
    EXPECT_EQ(DecodeStoreEntry(3), Bytes(":00000001FF\n"));
    EXPECT_EQ(LoadStoreEntry(4), Bytes("mini"));
    EXPECT_EQ(DecodeStoreEntry(0), Bytes("table"));
    // A program path with no store beside it and none installed returns false.
    EXPECT_FALSE(UseDemonstrationFirmware(folder / "elsewhere" / "tq740"));
    SetStoreSources(saved);
}

TEST(AppendedStore, AnEntryWhoseStreamIsCutShortDoesNotDecode) {
    testing::TempFolder folder;
    std::vector<uint8_t> whole =
        LzhufPack(Bytes(":10000000000102030405060708090A0B0C0D0E0F78\n:00000001FF\n"));
    // Dropping the last three packed bytes leaves the raw entry loadable but its packed stream
    // incomplete.
    std::vector<uint8_t> cut(whole.begin(), whole.end() - 3);
    WriteFile(folder / "tq740", ProgramWithStore({whole, cut}));
    const StoreSources saved = CurrentStoreSources();
    SetStoreSources({folder / "tq740", std::nullopt});
    EXPECT_TRUE(DecodeStoreEntry(0));
    EXPECT_EQ(LoadStoreEntry(1), cut);
    EXPECT_FALSE(DecodeStoreEntry(1));
    SetStoreSources(saved);
}

// Beside the program in the build folder; in share/tq740 once installed; the first one found wins.
TEST(AppendedStore, TheDemonstrationStoreIsFoundBesideTheProgramOrWhereItIsInstalled) {
    testing::TempFolder folder;
    const std::filesystem::path build = folder / "build", installed = folder / "usr" / "share" / "tq740";
    std::filesystem::create_directories(build);
    std::filesystem::create_directories(installed);
    WriteFile(build / kDemonstrationStoreName, Bytes("beside"));
    WriteFile(installed / kDemonstrationStoreName, Bytes("installed"));
    EXPECT_EQ(FindDemonstrationStore(build / "tq740"), build / kDemonstrationStoreName);
    EXPECT_EQ(FindDemonstrationStore(folder / "usr" / "bin" / "tq740"), installed / kDemonstrationStoreName);
    // Under opt there is no share/tq740, and nothing sits beside the program, so nothing is found.
    EXPECT_EQ(FindDemonstrationStore(folder / "opt" / "bin" / "tq740"), std::nullopt);
    // A folder of that name is not the store.
    std::filesystem::create_directories(folder / "opt" / "bin" / kDemonstrationStoreName);
    EXPECT_EQ(FindDemonstrationStore(folder / "opt" / "bin" / "tq740"), std::nullopt);
}

}  // namespace
}  // namespace tq
