// The history and favourites files kept in step with the lists while the program runs: crashes,
// a second copy, unreadable, damaged and symlinked files, failed writes, leftover temporary files.
#include "files/list_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/atomic_file.h"
#include "files/capture_file.h"
#include "files/capture_list_file.h"
#include "tests/engine/temp_folder.h"

namespace tq {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

TStoredCapture Numbered(int number, size_t rawLength = 3) {
    TStoredCapture capture;
    capture.Header.Year = number;
    std::strcpy(capture.Header.Name, "No name");
    capture.RawData.assign(rawLength, static_cast<uint8_t>(number));
    capture.Header.RawLength = static_cast<int32_t>(rawLength);
    return capture;
}

std::string RecordBytes(const TStoredCapture& capture) {
    std::vector<uint8_t> bytes = capture.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

// The years of the entries a file holds, read as the program reads it at start.
std::vector<int> YearsInFile(const std::filesystem::path& file) {
    std::vector<int> years;
    for (const TStoredCapture& entry : ReadListFile(file).Entries) years.push_back(int{entry.Header.Year});
    return years;
}

std::vector<ListNoticeKind> Kinds(const std::vector<ListNotice>& notices) {
    std::vector<ListNoticeKind> kinds;
    for (const ListNotice& notice : notices) kinds.push_back(notice.Kind);
    return kinds;
}

// Read from the file record by record, entries of any size come out as from the bytes in memory,
// also where a header or raw data straddles the reader's buffer.
TEST(ListStore, AFileReadsAsItsBytesParse) {
    TempFolder folder;
    std::string bytes;
    int year = 0;
    for (size_t length : {0, 1, 65535, 65536, 65224, 70000, 400000, 5, 131072 - 312, 3}) {
        bytes += RecordBytes(Numbered(++year, length));
    }
    for (size_t cut : {size_t{0}, size_t{100}}) {  // whole, and with the last record cut off
        std::string file = bytes.substr(0, bytes.size() - cut);
        WriteBytes(folder / "History.Dat", file);
        ListFileContent read = ReadListFile(folder / "History.Dat");
        bool damaged = false;
        std::vector<TStoredCapture> parsed =
            ParseCaptureList(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), &damaged);
        ASSERT_EQ(read.Status, ListFileStatus::Read);
        EXPECT_EQ(read.Damaged, damaged);
        EXPECT_EQ(read.Damaged, cut != 0);
        ASSERT_EQ(read.Entries.size(), parsed.size());
        EXPECT_EQ(read.Entries.size(), cut ? 9u : 10u);
        for (size_t i = 0; i < parsed.size(); ++i) {
            EXPECT_EQ(read.Entries[i].Bytes(), parsed[i].Bytes()) << i;
            EXPECT_EQ(read.Entries[i].Bytes(),
                      Numbered(static_cast<int>(i) + 1, parsed[i].RawData.size()).Bytes());
        }
    }
}

TEST(ListStore, CapturesAndFavouritesAreInTheFilesWhenTheProgramIsKilled) {
    TempFolder folder;
    WriteBytes(folder / "History.Dat", RecordBytes(Numbered(1)));
    pid_t child = fork();
    if (child == 0) {
        CaptureList history, favourites;
        CaptureListStore historyStore(history, folder / "History.Dat", kHistoryLimit);
        CaptureListStore favouritesStore(favourites, folder / "Lib.Dat");
        historyStore.Load();
        favouritesStore.Load();
        historyStore.Add(Numbered(2));
        historyStore.Add(Numbered(3));
        favourites.Add(Numbered(9));
        favouritesStore.ListChanged();
        raise(SIGKILL);  // no close, no destructors
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(YearsInFile(folder / "History.Dat"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(YearsInFile(folder / "Lib.Dat"), std::vector<int>{9});
    EXPECT_EQ(folder.FileNames(), (std::vector<std::string>{"History.Dat", "Lib.Dat"}));
}

TEST(ListStore, TwoCopiesKeepEachOthersCapturesAndTheCloseTrimsOnlyWhatTheLimitLetGo) {
    TempFolder folder;
    const auto file = folder / "History.Dat";
    std::string bytes;
    for (int i = 1; i <= 3; ++i) bytes += RecordBytes(Numbered(i));
    WriteBytes(file, bytes);

    // Both copies keep at most 3 entries; each receives one capture.
    CaptureList first, second;
    CaptureListStore a(first, file, 3), b(second, file, 3);
    a.Load();
    b.Load();
    a.Add(Numbered(10));
    b.Add(Numbered(20));
    EXPECT_EQ(YearsInFile(file), (std::vector<int>{1, 2, 3, 10, 20}));
    a.Close();
    EXPECT_EQ(YearsInFile(file), (std::vector<int>{2, 3, 10, 20}));
    b.Close();
    EXPECT_EQ(YearsInFile(file), (std::vector<int>{3, 10, 20}));

    // A list longer than the limit loses one entry per addition, also in the file.
    CaptureList longer;
    CaptureListStore c(longer, file, 2);
    c.Load();
    c.Add(Numbered(30));
    c.Close();
    EXPECT_EQ(YearsInFile(file), (std::vector<int>{10, 20, 30}));

    // A list only loaded is not written at close.
    const auto before = std::filesystem::last_write_time(file);
    CaptureList untouched;
    CaptureListStore d(untouched, file, 2);
    d.Load();
    d.Close();
    EXPECT_EQ(std::filesystem::last_write_time(file), before);
}

// The names of the entries a file holds, in file order.
std::vector<std::string> NamesInFile(const std::filesystem::path& file) {
    std::vector<std::string> names;
    for (const TStoredCapture& entry : ReadListFile(file).Entries) names.push_back(entry.Header.Name);
    return names;
}

TStoredCapture Named(int number, const char* name) {
    TStoredCapture capture = Numbered(number);
    std::strcpy(capture.Header.Name, name);
    return capture;
}

// Two copies on one data folder, each changing the favourites it loaded: every write merges what
// the other wrote meanwhile. Additions of both are kept; a rename or a delete wins over the entry
// it changes, whichever copy made it.
TEST(ListStore, TwoCopiesMergeTheirFavourites) {
    TempFolder folder;
    const auto file = folder / "Lib.Dat";
    std::string bytes;
    for (const char* name : {"one", "two", "three", "four"})
        bytes += RecordBytes(Named(static_cast<int>(bytes.size()), name));
    WriteBytes(file, bytes);

    CaptureList first, second;
    CaptureListStore a(first, file, SIZE_MAX, true), b(second, file, SIZE_MAX, true);
    a.Load();
    b.Load();
    // a: adds "a-new", renames "two"; b: adds "b-new", deletes "three", renames "four".
    first.Add(Named(100, "a-new"));
    EXPECT_FALSE(a.ListChanged());
    first.Rename(1, "two (a)");
    EXPECT_FALSE(a.ListChanged());
    second.Add(Named(200, "b-new"));
    EXPECT_TRUE(b.ListChanged());  // a's changes came in
    EXPECT_EQ(NamesInFile(file),
              (std::vector<std::string>{"one", "two (a)", "three", "four", "a-new", "b-new"}));
    second.Remove(2);  // "three"
    second.Rename(2, "four (b)");
    EXPECT_FALSE(b.ListChanged());
    // a deletes "one", which b left as it was, and renames "three", which b deleted.
    first.Remove(0);
    first.Rename(1, "three (a)");
    EXPECT_TRUE(a.ListChanged());
    const std::vector<std::string> merged = {"two (a)", "four (b)", "a-new", "b-new"};
    EXPECT_EQ(NamesInFile(file), merged);
    std::vector<std::string> inA, inB;
    for (const TStoredCapture& entry : first.Entries()) inA.push_back(entry.Header.Name);
    EXPECT_EQ(inA, merged);  // the window shows what the file holds
    // The same capture added by both copies is two favourites.
    first.Add(Named(300, "same"));
    second.Add(Named(300, "same"));
    a.ListChanged();
    EXPECT_TRUE(b.ListChanged());
    for (const TStoredCapture& entry : second.Entries()) inB.push_back(entry.Header.Name);
    EXPECT_EQ(inB, (std::vector<std::string>{"two (a)", "four (b)", "a-new", "b-new", "same", "same"}));
    EXPECT_EQ(NamesInFile(file), inB);

    // The history is not merged: a rewrite is what the list holds (it only ever appends otherwise).
    CaptureList history;
    CaptureListStore plain(history, file);
    plain.Load();
    history.RemoveAll();
    EXPECT_FALSE(plain.ListChanged());
    EXPECT_TRUE(NamesInFile(file).empty());
}

TEST(ListStore, DeletesAndRenamesReplaceTheFileAtOnce) {
    TempFolder folder;
    CaptureList history, favourites;
    CaptureListStore historyStore(history, folder / "History.Dat", kHistoryLimit);
    CaptureListStore favouritesStore(favourites, folder / "Lib.Dat");
    historyStore.Load();
    favouritesStore.Load();
    historyStore.Add(Numbered(1));
    history.RemoveAll();
    historyStore.ListChanged();
    EXPECT_EQ(ReadBytes(folder / "History.Dat"), "");

    favourites.Add(Numbered(1));
    favourites.Add(Numbered(2));
    favouritesStore.ListChanged();
    favourites.Remove(0);
    favourites.Rename(0, "kept");
    favouritesStore.ListChanged();
    ListFileContent saved = ReadListFile(folder / "Lib.Dat");
    ASSERT_EQ(saved.Entries.size(), 1u);
    EXPECT_STREQ(saved.Entries[0].Header.Name, "kept");
}

TEST(ListStore, AFileThatCannotBeReadIsToldOnceAndNeverWrittenOver) {
    TempFolder folder;
    // Not regular files: a folder, and a FIFO (which would also block an ordinary open).
    std::filesystem::create_directory(folder / "History.Dat");
    ASSERT_EQ(mkfifo((folder / "Lib.Dat").c_str(), 0600), 0);
    for (const char* name : {"History.Dat", "Lib.Dat"}) {
        CaptureList list;
        CaptureListStore store(list, folder / name);
        store.Load();
        store.Add(Numbered(1));
        store.ListChanged();
        store.Close();
        std::vector<ListNotice> notices = store.TakeNotices();
        ASSERT_EQ(Kinds(notices), std::vector<ListNoticeKind>{ListNoticeKind::Unreadable}) << name;
        EXPECT_EQ(ListNoticeText(notices[0]), "File Error:" + (folder / name).string());
        EXPECT_EQ(list.Count(), 1u);  // the session's entries stay in the list
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "History.Dat"));
    EXPECT_TRUE(std::filesystem::is_fifo(folder / "Lib.Dat"));
}

// Loads the history named by TQ740_LOAD_UNDER_LIMIT with 40 MB of address space to spare and exits
// 0 when the load told "unreadable" and kept nothing. It runs in a process of its own, started by the
// test below, so that what earlier tests left mapped cannot eat or widen the margin.
TEST(ListStore, LoadUnderAnAddressSpaceLimit) {
    const char* path = std::getenv("TQ740_LOAD_UNDER_LIMIT");
    if (!path) GTEST_SKIP() << "run by AHistoryTooLargeForTheMemoryIsUnreadableInsteadOfEndingTheProgram";
    long pages = sysconf(_SC_PAGESIZE);
    long size = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &size) != 1) size = 0;
        std::fclose(statm);
    }
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(size * pages) + (40 << 20);
    setrlimit(RLIMIT_AS, &limit);
    CaptureList history;
    CaptureListStore store(history, path, kHistoryLimit);
    store.Load();
    std::vector<ListNotice> notices = store.TakeNotices();
    const bool told = notices.size() == 1 && notices[0].Kind == ListNoticeKind::Unreadable;
    _exit(!told ? 3 : !history.Empty() ? 4 : 0);
}

TEST(ListStore, AHistoryTooLargeForTheMemoryIsUnreadableInsteadOfEndingTheProgram) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address-space limit cannot be combined with a sanitizer's shadow memory";
#endif
    TempFolder folder;
    std::string bytes;
    for (int i = 0; i < 200; ++i) bytes += RecordBytes(Numbered(i, 400000));  // about 80 MB
    WriteBytes(folder / "History.Dat", bytes);
    const std::string file = (folder / "History.Dat").string();
    pid_t child = fork();
    if (child == 0) {
        setenv("TQ740_LOAD_UNDER_LIMIT", file.c_str(), 1);
        execl("/proc/self/exe", "engine_tests", "--gtest_filter=ListStore.LoadUnderAnAddressSpaceLimit",
              static_cast<char*>(nullptr));
        _exit(5);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the load ended the process";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no single \"unreadable\" notice; 4: entries kept; 5: no exec";
}

TEST(ListStore, ADamagedFileIsKeptBesideTheNewOneBeforeTheFirstWrite) {
    struct Case {
        const char* What;
        int32_t BadLength;  // of the second record
    };
    for (const Case& c :
         {Case{"negative length", -5}, Case{"huge length", 0x7FFFFFFF}, Case{"cut off", 1000}}) {
        TempFolder folder;
        const auto file = folder / "History.Dat";
        TStoredCapture bad = Numbered(2);
        bad.Header.RawLength = c.BadLength;
        std::vector<uint8_t> badBytes = bad.Bytes();
        const std::string original = RecordBytes(Numbered(1)) +
                                     std::string(badBytes.begin(), badBytes.end()) + RecordBytes(Numbered(3));
        WriteBytes(file, original);

        CaptureList history;
        CaptureListStore store(history, file, kHistoryLimit);
        store.SetClock([] { return std::time_t{1765578600}; });
        store.Load();
        const size_t loaded = history.Count();
        EXPECT_TRUE(store.TakeNotices().empty()) << c.What;  // nothing is written yet
        store.Add(Numbered(4));
        store.Add(Numbered(5));

        std::vector<ListNotice> notices = store.TakeNotices();
        ASSERT_EQ(Kinds(notices), std::vector<ListNoticeKind>{ListNoticeKind::Damaged}) << c.What;
        EXPECT_EQ(notices[0].Kept.parent_path(), folder.Path());
        EXPECT_TRUE(notices[0].Kept.filename().string().starts_with("History.Dat.damaged-2025")) << c.What;
        EXPECT_EQ(ReadBytes(notices[0].Kept), original) << c.What;
        EXPECT_EQ(YearsInFile(file).size(), loaded + 2) << c.What;
        EXPECT_FALSE(ReadListFile(file).Damaged) << c.What;
        std::string text = ListNoticeText(notices[0]);
        EXPECT_NE(text.find(notices[0].Kept.string()), std::string::npos);
    }
}

TEST(ListStore, AFailedSaveIsToldOnceAndTheEntriesAreWrittenByALaterSave) {
    TempFolder folder;
    WriteBytes(folder / "data", "a file where the folder should be");
    const auto file = folder / "data" / "History.Dat";
    CaptureList history;
    CaptureListStore store(history, file, kHistoryLimit);
    store.Load();
    store.Add(Numbered(1));
    store.Add(Numbered(2));
    std::vector<ListNotice> notices = store.TakeNotices();
    ASSERT_EQ(Kinds(notices), std::vector<ListNoticeKind>{ListNoticeKind::SaveFailed});
    EXPECT_EQ(ListNoticeText(notices[0]), "Save to disk fail.\n" + file.string());
    EXPECT_EQ(history.Count(), 2u);

    std::filesystem::remove(folder / "data");
    std::filesystem::create_directory(folder / "data");
    store.Add(Numbered(3));
    EXPECT_EQ(YearsInFile(file), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(store.TakeNotices().empty());
}

TEST(ListStore, AnAppendThatFailsHalfwayLeavesNoHalfRecord) {
    TempFolder folder;
    const auto file = folder / "History.Dat";
    WriteBytes(file, RecordBytes(Numbered(1)));
    pid_t child = fork();
    if (child == 0) {
        // The file may not grow beyond a few bytes more: the record does not fit.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{312 + 3 + 100, 312 + 3 + 100};
        setrlimit(RLIMIT_FSIZE, &limit);
        _exit(AppendToListFile(file, std::vector<TStoredCapture>{Numbered(2, 1000)}) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the append did not fail";
    EXPECT_EQ(ReadBytes(file), RecordBytes(Numbered(1)));
}

TEST(ListStore, ASymlinkedListFileStaysALinkAndItsTargetIsUpdated) {
    TempFolder folder;
    std::filesystem::create_directories(folder / "data");
    std::filesystem::create_directories(folder / "elsewhere");
    WriteBytes(folder / "elsewhere" / "history", RecordBytes(Numbered(1)));
    std::filesystem::create_symlink("../elsewhere/history", folder / "data" / "History.Dat");
    const auto link = folder / "data" / "History.Dat";

    CaptureList history;
    CaptureListStore store(history, link, 2);
    store.Load();
    store.Add(Numbered(2));  // appended
    store.Add(Numbered(3));  // let go at close
    store.Close();           // the whole file replaced
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(YearsInFile(folder / "elsewhere" / "history"), (std::vector<int>{2, 3}));
    history.RemoveAll();
    store.ListChanged();
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(folder / "elsewhere" / "history"), "");
    EXPECT_EQ(folder.FileNames(), (std::vector<std::string>{"data", "elsewhere"}));
}

TEST(ListStore, TemporaryFilesOfInterruptedSavesAreRemovedAtStart) {
    TempFolder folder;
    // A process number no process can have.
    const std::string gone = "History.Dat.2147483600.0.18c0ffee.0.tmp";
    const std::string goneSettings = "TQ740.ini.2147483600.3.1a.1.tmp";
    const std::string alive = "Lib.Dat." + std::to_string(getpid()) + ".0.1.0.tmp";
    for (const std::string& name : {gone, goneSettings, alive, std::string("History.Dat.tmp"),
                                    std::string("notes.1.2.tmp"), std::string("History.Dat")}) {
        WriteBytes(folder / name, "x");
    }
    // A save in progress in this very process.
    AtomicFileWriter writing(folder / "capture.pdw");
    ASSERT_TRUE(writing.Write(std::string_view("partial")));

    std::vector<std::filesystem::path> removed = RemoveStaleTemporaries(folder.Path());
    EXPECT_EQ(removed.size(), 2u);
    std::vector<std::string> left = folder.FileNames();
    EXPECT_EQ(std::count(left.begin(), left.end(), gone), 0);
    EXPECT_EQ(std::count(left.begin(), left.end(), goneSettings), 0);
    for (const std::string& kept : {alive, std::string("History.Dat.tmp"), std::string("notes.1.2.tmp")})
        EXPECT_EQ(std::count(left.begin(), left.end(), kept), 1) << kept;
    EXPECT_EQ(left.size(), 5u);  // the three above, History.Dat and the writer's own file
    EXPECT_TRUE(writing.Commit());
}

TEST(ListStore, AFifoOrDeviceIsNeverOpenedAsACaptureFile) {
    TempFolder folder;
    ASSERT_EQ(mkfifo((folder / "pipe.pdw").c_str(), 0600), 0);
    for (const std::filesystem::path& path : {folder / "pipe.pdw", std::filesystem::path("/dev/zero")}) {
        CaptureReadResult read = ReadCaptureFile(path);  // would block or never end
        EXPECT_EQ(read.Status, CaptureReadStatus::ReadError) << path;
        EXPECT_EQ(read.Message, "File Error:" + path.string());
    }
}

}  // namespace
}  // namespace tq
