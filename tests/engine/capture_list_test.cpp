/*
 * Tests the capture lists that are kept as files: the history, which AddToHistory trims by its
 * oldest entries, and the favourites, whose names are cut to 29 GBK bytes. Each list holds
 * TStoredCapture entries. Each entry is a fixed header plus RawData, whose length the header's
 * RawLength repeats, and a saved list is these entries laid back to back. ParseCaptureList reads
 * such bytes back and stops at an entry that is cut off. Each edit sets a Changed flag, and a save
 * or a load clears it. The last test checks the lines drawn for history and favourite entries.
 */
#include "files/capture_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "misc/text.h"
#include "tests/engine/temp_folder.h"

namespace tq {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

using Bytes = std::vector<uint8_t>;

// A capture told apart by its Year; raw bytes of the given length.
TStoredCapture Numbered(int number, size_t rawLength = 3) {
    TStoredCapture capture;
    capture.Header.Year = number;
    std::strcpy(capture.Header.Name, "No name");
    // Every raw byte repeats the number cut to eight bits, so once numbers pass 255 only Year
    // tells entries apart.
    capture.RawData.assign(rawLength, static_cast<uint8_t>(number));
    // RawLength has to match RawData's size, because the saved file and ParseCaptureList size each
    // entry's raw bytes by it.
    capture.Header.RawLength = static_cast<int32_t>(rawLength);
    return capture;
}

std::vector<int> Years(const CaptureList& list) {
    std::vector<int> years;
    for (const TStoredCapture& entry : list.Entries()) years.push_back(int{entry.Header.Year});
    return years;
}

// The 1001st addition to a full history drops only the oldest entry, Year 1, so index 0 holds 2. A
// loaded history of 1500 is not cut down to 1000. Each later addition removes exactly one entry,
// so after two more additions the count stays 1500 and Years 1 and 2 are gone.
TEST(History, KeepsTheNewest1000AndRemovesOnlyOnePerAddition) {
    CaptureList history;
    for (int i = 1; i <= 1001; ++i) AddToHistory(history, Numbered(i));
    ASSERT_EQ(history.Count(), 1000u);
    EXPECT_EQ(int{history[0].Header.Year}, 2);
    EXPECT_EQ(int{history[999].Header.Year}, 1001);

    TempFolder folder;
    CaptureList longer;
    for (int i = 1; i <= 1500; ++i) longer.Add(Numbered(i));
    // The list is saved under kHistoryFileName, so LoadHistory finds it in the folder.
    ASSERT_TRUE(longer.Save(folder / kHistoryFileName));
    CaptureList loaded;
    ASSERT_TRUE(LoadHistory(loaded, folder.Path()));
    ASSERT_EQ(loaded.Count(), 1500u);  // loading has no limit
    AddToHistory(loaded, Numbered(1501));
    AddToHistory(loaded, Numbered(1502));
    EXPECT_EQ(loaded.Count(), 1500u);
    EXPECT_EQ(int{loaded[0].Header.Year}, 3);
    EXPECT_EQ(int{loaded[1499].Header.Year}, 1502);
}

// The saved file is the entries end to end: three 312-byte headers plus 0 + 40000 + 1 raw bytes.
// That gives the expected 3 * 312 + 40001.
TEST(CaptureListFile, SavedListLoadsBackEntryForEntry) {
    TempFolder folder;
    CaptureList favourites;
    favourites.Add(Numbered(1, 0));  // a bare header
    favourites.Add(Numbered(2, 40000));
    favourites.Add(Numbered(3, 1));
    ASSERT_TRUE(favourites.Changed());
    ASSERT_TRUE(SaveFavourites(favourites, folder.Path()));
    EXPECT_FALSE(favourites.Changed());
    EXPECT_EQ(ReadBytes(folder / kFavouritesFileName).size(), 3u * 312u + 40001u);

    CaptureList loaded;
    ASSERT_TRUE(LoadFavourites(loaded, folder.Path()));
    EXPECT_FALSE(loaded.Changed());
    ASSERT_EQ(loaded.Count(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // memcmp over kHeaderSize compares every header byte, including the name bytes past its
        // terminator.
        EXPECT_EQ(0, std::memcmp(&loaded[i].Header, &favourites[i].Header, kHeaderSize));
        EXPECT_EQ(loaded[i].RawData, favourites[i].RawData);
    }
}

// entry writes a header that claims storedLength but is followed by rawBytes filler bytes, so the
// two numbers can disagree on purpose.
TEST(CaptureListFile, DamagedFiles) {
    auto entry = [](int year, int32_t storedLength, size_t rawBytes) {
        TStoredCaptureHeader header;
        header.Year = year;
        header.RawLength = storedLength;
        auto bytes = HeaderBytes(header);
        Bytes out(bytes.begin(), bytes.end());
        out.resize(out.size() + rawBytes, 0x11);
        return out;
    };
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes all;
        for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Case {
        const char* what;
        Bytes file;
        std::vector<int> years;
        std::vector<int> rawLengths;
    };
    // Reading the cases: a second entry that claims 10 bytes but has only 9 is dropped. 311
    // trailing bytes, one short of a header, are ignored. A negative RawLength entry is skipped
    // with no raw bytes taken, and reading goes on with the next header.
    const Case cases[] = {
        {"empty", {}, {}, {}},
        {"raw bytes cut off", join({entry(1, 5, 5), entry(2, 10, 9)}), {1}, {5}},
        {"header cut off", join({entry(1, 5, 5), Bytes(311, 0)}), {1}, {5}},
        // 400,000 bytes are taken and the next header read right after them
        {"RawLength above 400,000", join({entry(1, 400312, 400000), entry(2, 3, 3)}), {1, 2}, {400000, 3}},
        {"negative RawLength", join({entry(1, -1, 0), entry(2, 4, 4)}), {2}, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<TStoredCapture> entries = ParseCaptureList(c.file);
        std::vector<int> years;
        std::vector<int> rawLengths;
        for (const TStoredCapture& e : entries) {
            years.push_back(int{e.Header.Year});
            rawLengths.push_back(e.Header.RawLength);
            // This holds even when the stored length was over the cap: the parsed RawLength is
            // 400,000 and so is the RawData size.
            EXPECT_EQ(e.RawData.size(), static_cast<size_t>(e.Header.RawLength));
        }
        EXPECT_EQ(years, c.years);
        EXPECT_EQ(rawLengths, c.rawLengths);
    }
}

// LoadHistory on a folder without the file still succeeds and empties the list, dropping the entry
// added before. The list is left unchanged after the load.
TEST(CaptureListFile, MissingFileGivesAnEmptyListAndAnUnchangedListIsNotWritten) {
    TempFolder folder;
    CaptureList history;
    history.Add(Numbered(1));
    ASSERT_TRUE(LoadHistory(history, folder.Path()));
    EXPECT_EQ(history.Count(), 0u);
    EXPECT_FALSE(history.Changed());

    // Ten bytes are shorter than one header, so the load gives an empty, unchanged list.
    // SaveHistory therefore leaves these bytes as they are rather than overwriting them.
    WriteBytes(folder / kHistoryFileName, std::string(10, 'z'));  // not even one header
    ASSERT_TRUE(LoadHistory(history, folder.Path()));
    EXPECT_EQ(history.Count(), 0u);
    ASSERT_TRUE(SaveHistory(history, folder.Path()));
    EXPECT_EQ(ReadBytes(folder / kHistoryFileName), std::string(10, 'z'));
}

// Remove and Rename with index 3, past the last of three entries, return false and leave the flag
// clear. A successful Remove, Rename or RemoveAll sets the flag. Remove(1) takes the middle entry,
// which leaves Years 1 and 3.
TEST(CaptureList, EveryChangeSetsTheFlag) {
    CaptureList list;
    list.Add(Numbered(1));
    list.Add(Numbered(2));
    list.Add(Numbered(3));
    TempFolder folder;
    ASSERT_TRUE(list.Save(folder / "x.Dat"));
    ASSERT_FALSE(list.Changed());

    EXPECT_FALSE(list.Remove(3));
    EXPECT_FALSE(list.Rename(3, "x"));
    EXPECT_FALSE(list.Changed());
    EXPECT_TRUE(list.Remove(1));
    EXPECT_EQ(Years(list), (std::vector<int>{1, 3}));
    EXPECT_TRUE(list.Changed());
    ASSERT_TRUE(list.Save(folder / "x.Dat"));
    EXPECT_TRUE(list.Rename(0, "n"));
    EXPECT_TRUE(list.Changed());
    ASSERT_TRUE(list.Save(folder / "x.Dat"));
    list.RemoveAll();
    EXPECT_TRUE(list.Changed());
    EXPECT_TRUE(list.Empty());
}

// The 40 name bytes fill the slot's name with no terminator. AddToFavourites cuts the name of the
// slot passed in as well as the copy it adds, as the first check shows.
TEST(Favourites, AddingCutsTheSlotsOwnNameTo29Bytes) {
    TCaptureRecord slot;
    std::string longName(40, 'a');
    std::memcpy(slot.Header.Name, longName.data(), longName.size());
    slot.RawData = {1, 2, 3};
    slot.Header.RawLength = 3;
    CaptureList favourites;
    AddToFavourites(favourites, slot);
    EXPECT_EQ(NameBytes(slot.Header), std::string(29, 'a'));
    ASSERT_EQ(favourites.Count(), 1u);
    EXPECT_EQ(NameBytes(favourites[0].Header), std::string(29, 'a'));
    EXPECT_EQ(favourites[0].RawData, slot.RawData);
    EXPECT_TRUE(favourites.Changed());
}

// Rename converts the UTF-8 name to GBK and keeps at most 29 bytes without splitting a two-byte
// character. It writes a zero at index 29 and leaves the bytes from index 30 on untouched. An
// empty name is accepted too.
TEST(Favourites, RenameKeeps29GbkBytesAndNeverHalfACharacter) {
    struct Case {
        std::string utf8;
        std::string expectedUtf8;
    };
    const std::string forty(40, 'b');
    const std::string chinese = "收藏夹波形一二三四五六七八九十";  // 15 characters, 30 bytes in GBK
    const Case cases[] = {
        {forty, forty.substr(0, 29)},
        {chinese, "收藏夹波形一二三四五六七八九"},         // 28 bytes: the 15th would be cut in half
        {"a" + chinese, "a收藏夹波形一二三四五六七八九"},  // 29 bytes
        {"快充", "快充"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        CaptureList favourites;
        TStoredCapture entry = Numbered(1);
        std::memset(entry.Header.Name, 'z', kNameSize);  // old bytes beyond the first 30 stay as they were
        favourites.Add(entry);
        ASSERT_TRUE(favourites.Rename(0, c.utf8));
        const TStoredCaptureHeader& header = favourites[0].Header;
        EXPECT_EQ(NameUtf8(header), c.expectedUtf8);
        // The zero at index 29 is written whatever the name's length, including for the empty
        // name.
        EXPECT_EQ(header.Name[29], 0);
        EXPECT_EQ(header.Name[30], 'z');
        EXPECT_LE(NameBytes(header).size(), 29u);
    }
}

// The history line pads a short index to three digits (5 becomes 005) but prints 1234 in full. The
// date and time fields use two digits each, with Hundredths last, and no year is shown. The
// favourite line prints its index unpadded, followed by the GBK name converted back to UTF-8.
TEST(CaptureListText, DrawnEntries) {
    TStoredCaptureHeader header;
    header.Month = 2;
    header.Day = 28;
    header.Hour = 3;
    header.Minute = 38;
    header.Second = 45;
    header.Hundredths = 7;
    header.RawLength = 1234;
    EXPECT_EQ(HistoryEntryText(5, header), "005: 02-28 03:38:45:07   1234");
    EXPECT_EQ(HistoryEntryText(1234, header), "1234: 02-28 03:38:45:07   1234");
    SetNameBytes(header, Utf8ToGbk("快充 65W"));
    EXPECT_EQ(FavouriteEntryText(3, header), "3: 快充 65W");
}

}  // namespace
}  // namespace tq
