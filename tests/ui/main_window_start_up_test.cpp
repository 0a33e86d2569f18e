// Start-up pieces without a window: the command line, the data folder, the file-type registration
// and the hand-over message.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <iterator>

#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/file_types.h"
#include "app/instance_lock.h"
#include "app/ui/program_icon.h"
#include "files/atomic_file.h"

namespace tq {
namespace {

// Each row lists the arguments and the parse they must give. A second file name is ignored without
// error ("a.pdw" wins over "b.pdw"). "--" makes the following "--simulate" a file name. "--trace"
// with nothing after it is an error. "--simulate-update" turns on Simulate by itself.
TEST(MainWindowStartUp, CommandLine) {
    // TraceFile and FirmwareUpdateDemo have defaults, so rows that do not test them may stop after
    // Error.
    struct Case {
        std::vector<std::string> Arguments;
        bool Simulate;
        std::string DataDir;
        std::string File;
        bool Error;
        std::string TraceFile = "";
        bool FirmwareUpdateDemo = false;
    };
    const std::vector<Case> cases = {
        {{}, false, "", "", false},
        {{"a.pdw"}, false, "", "a.pdw", false},
        {{"--simulate", "--data-dir", "/d", "a.pdw", "b.pdw"}, true, "/d", "a.pdw", false},
        {{"--data-dir=/d", "--simulate"}, true, "/d", "", false},
        {{"--", "--simulate"}, false, "", "--simulate", false},
        {{"--data-dir"}, false, "", "", true},
        {{"--bogus"}, false, "", "", true},
        {{"--trace", "t.txt", "a.pdw"}, false, "", "a.pdw", false, "t.txt"},
        {{"--trace=t.txt"}, false, "", "", false, "t.txt"},
        {{"a.pdw", "--trace"}, false, "", "a.pdw", true},
        // The demonstration of a firmware update runs on the virtual instrument.
        {{"--simulate-update"}, true, "", "", false, "", true},
        {{"--simulate=epr", "--simulate-update"}, true, "", "", false, "", true},
    };
    for (const Case& c : cases) {
        CommandLine line = ParseCommandLine(c.Arguments);
        EXPECT_EQ(line.Simulate, c.Simulate);
        EXPECT_EQ(line.DataDir, c.DataDir);
        EXPECT_EQ(line.File, c.File);
        // Only whether an error was reported is compared here, not its wording.
        EXPECT_EQ(!line.Error.empty(), c.Error);
        EXPECT_EQ(line.TraceFile, c.TraceFile);
        EXPECT_EQ(line.FirmwareUpdateDemo, c.FirmwareUpdateDemo);
    }
}

// The virtual bench's profile and fault: a fault needs --simulate, a dock fault the dock.
TEST(MainWindowStartUp, CommandLineBenchProfileAndFault) {
    using sim::DockFault;
    using sim::SourceProfile;
    // Unlike the table above, Error holds the exact message expected, and an empty Error means the
    // parse must succeed.
    struct Case {
        std::vector<std::string> Arguments;
        SourceProfile Profile;
        DockFault Dock;
        std::string Error;
    };
    const Case cases[] = {
        {{"--simulate=dock", "--fault", "no-hpd"}, SourceProfile::Dock, DockFault::NoHpd, ""},
        {{"--fault=wrong-pin", "--simulate=dock"}, SourceProfile::Dock, DockFault::WrongPin, ""},
        {{"--simulate=epr", "--fault", "off-target"}, SourceProfile::Epr, DockFault::None, ""},
        {{"--simulate", "--fault", "nak-enter"},
         SourceProfile::Standard,
         DockFault::NakEnter,
         "--fault nak-enter: a fault of the dock, needs --simulate=dock"},
        {{"--fault", "no-hpd"},
         SourceProfile::Standard,
         DockFault::NoHpd,
         "--fault no-hpd: needs --simulate"},
        {{"--simulate=dock", "--fault", "bogus"},
         SourceProfile::Dock,
         DockFault::None,
         "--fault bogus: unknown fault"},
        {{"--simulate=dock", "--fault"}, SourceProfile::Dock, DockFault::None, "--fault: needs a name"},
        {{"--simulate=lab"},
         SourceProfile::Standard,
         DockFault::None,
         "--simulate=lab: the virtual bench is \"standard\", \"epr\" or \"dock\""},
    };
    // The first argument is printed on a failure so the row can be found. Rows that expect an
    // error skip the remaining checks, so their Profile and Dock values are never compared.
    for (const Case& c : cases) {
        const CommandLine line = ParseCommandLine(c.Arguments);
        EXPECT_EQ(line.Error, c.Error) << c.Arguments[0];
        if (!c.Error.empty()) continue;
        EXPECT_TRUE(line.Simulate);
        EXPECT_EQ(line.Charger, c.Profile);
        EXPECT_EQ(line.Faults.Dock, c.Dock);
    }
}

TEST(MainWindowStartUp, DataFolderBesideTheProgramWhenWritableElseTheUsersFolder) {
    QTemporaryDir root;
    std::filesystem::path base = root.path().toStdString();
    std::filesystem::create_directories(base / "bin");
    std::ofstream(base / "not-a-folder") << "x";  // "data" cannot be made below a file, not even by root
    std::filesystem::create_directories(base / "home");

    // Portable use: "data" beside the program is created and kept.
    DataFolderChoice portable{base / "bin", "", "", (base / "home").string()};
    // With the program's folder writable and the second field empty, "data" is made beside the
    // program, even though a home folder is given.
    EXPECT_EQ(ResolveDataFolder(portable), base / "bin" / "data");
    EXPECT_TRUE(std::filesystem::is_directory(base / "bin" / "data"));

    // --data-dir wins, and is created.
    DataFolderChoice chosen{base / "bin", (base / "chosen" / "d").string(), "", ""};
    // A non-empty second field is used as the folder itself, with nothing appended, and it is
    // created with its missing parents.
    EXPECT_EQ(ResolveDataFolder(chosen), base / "chosen" / "d");
    EXPECT_TRUE(std::filesystem::is_directory(base / "chosen" / "d"));

    // "not-a-folder" is a plain file, so no "data" can be made below it. The absolute third field
    // is then used, with "tq740/data" appended.
    DataFolderChoice installed{base / "not-a-folder", "", (base / "xdg").string(), (base / "home").string()};
    EXPECT_EQ(ResolveDataFolder(installed), base / "xdg" / "tq740" / "data");
    EXPECT_TRUE(std::filesystem::is_directory(base / "xdg" / "tq740" / "data"));
    // A relative third value is passed over, as the XDG rules ask, and the fourth field gives
    // ".local/share/tq740/data" below it.
    DataFolderChoice noXdg{base / "not-a-folder", "", "relative/ignored", (base / "home").string()};
    EXPECT_EQ(ResolveDataFolder(noXdg), base / "home" / ".local" / "share" / "tq740" / "data");
}

// Reads the whole file byte for byte. A missing file gives an empty string, which the removal
// checks further down rely on.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(MainWindowStartUp, FileTypesAreRewrittenOnlyWhenTheyDiffer) {
    QTemporaryDir root;
    std::filesystem::path home = root.path().toStdString();
    // The paths of the user's mime package and desktop entry below this home, used to read back
    // what registration writes.
    FileTypePaths paths = FileTypePathsUnder(home);

    // An empty list of system data folders means no installed files can cover the types, so both
    // user files are written. The space in the program's path shows the quoting in Exec.
    FileTypeRegistration first = RegisterFileTypes("/opt/tq 740/tq740", home, {});
    EXPECT_TRUE(first.MimePackageChanged);
    EXPECT_TRUE(first.DesktopEntryChanged);
    std::string mime = ReadText(paths.MimePackage);
    EXPECT_NE(mime.find("<glob pattern=\"*.pdw\"/>"), std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.gir\"/>"), std::string::npos);
    std::string desktop = ReadText(paths.DesktopEntry);
    EXPECT_NE(desktop.find("Exec=\"/opt/tq 740/tq740\" %f\n"), std::string::npos) << desktop;
    EXPECT_NE(
        desktop.find("MimeType=application/x-tq740-pdw;application/x-tq740-gir;application/x-tq740-pdw-text;"
                     "application/vnd.sigrok.session;text/x-vcd;\n"),
        std::string::npos);
    EXPECT_NE(mime.find("<glob pattern=\"*.vcd\"/>"), std::string::npos);

    // The same program again: nothing is written (the files keep their time).
    auto stamp = std::filesystem::last_write_time(paths.DesktopEntry);
    // The same program path must leave the contents unchanged. The unchanged write time proves the
    // files are compared before being written, not just rewritten with equal text.
    FileTypeRegistration again = RegisterFileTypes("/opt/tq 740/tq740", home, {});
    EXPECT_FALSE(again.MimePackageChanged);
    EXPECT_FALSE(again.DesktopEntryChanged);
    EXPECT_EQ(std::filesystem::last_write_time(paths.DesktopEntry), stamp);

    // The program moved: only the desktop entry changes.
    FileTypeRegistration moved = RegisterFileTypes("/usr/bin/tq740", home, {});
    EXPECT_FALSE(moved.MimePackageChanged);
    EXPECT_TRUE(moved.DesktopEntryChanged);
    EXPECT_NE(ReadText(paths.DesktopEntry).find("Exec=\"/usr/bin/tq740\" %f\n"), std::string::npos);
}

// Installed by the package, the desktop entry and the mime package cover the types: the program
// then writes no files of its own. The package's mime file is the one the program writes itself.
TEST(MainWindowStartUp, InstalledFileTypesStopTheRegistrationPerUser) {
    // The packaged mime file must equal MimePackageText byte for byte, or the installed files
    // would not be recognised as the program's own.
    const std::filesystem::path packaging = std::filesystem::path(TQ740_SOURCE_DIR) / "packaging";
    EXPECT_EQ(ReadText(packaging / "tq740-mime.xml"), MimePackageText());

    QTemporaryDir root;
    const std::filesystem::path base = root.path().toStdString();
    const std::filesystem::path usr = base / "usr" / "share";
    const std::filesystem::path local = base / "usr" / "local" / "share";
    // The list is split at colons and relative entries are dropped, so "relative" disappears while
    // the order of the others is kept.
    EXPECT_EQ(SystemDataFolders((local.string() + ":relative:" + usr.string()).c_str()),
              (std::vector<std::filesystem::path>{local, usr}));
    // With no value given, the two usual XDG defaults are returned, /usr/local/share first.
    EXPECT_EQ(SystemDataFolders(nullptr),
              (std::vector<std::filesystem::path>{"/usr/local/share", "/usr/share"}));

    std::filesystem::create_directories(usr / "mime" / "packages");
    std::filesystem::create_directories(usr / "applications");
    std::filesystem::copy_file(packaging / "tq740-mime.xml", usr / "mime" / "packages" / "tq740.xml");
    // Only the mime package is installed so far, and coverage needs both files.
    EXPECT_FALSE(InstalledFileTypesCover({local, usr}));  // the desktop entry is missing
    std::filesystem::copy_file(packaging / "org.tq740.TQ740.desktop",
                               usr / "applications" / "org.tq740.TQ740.desktop");
    EXPECT_TRUE(InstalledFileTypesCover({local, usr}));

    const std::filesystem::path home = base / "home";
    // The system folders now cover the types, so nothing is written and no folder is even created
    // below home.
    FileTypeRegistration written = RegisterFileTypes("/usr/bin/tq740", home, {local, usr});
    EXPECT_FALSE(written.MimePackageChanged);
    EXPECT_FALSE(written.DesktopEntryChanged);
    EXPECT_FALSE(std::filesystem::exists(home / "mime"));
    EXPECT_FALSE(std::filesystem::exists(home / "applications"));
}

// Once installed files cover the types, what a copy run from its folder registered earlier (this
// version or an older one, which listed fewer types) is removed; files of other origin stay.
TEST(MainWindowStartUp, InstalledFileTypesRemoveTheEarlierRegistrationPerUser) {
    const std::filesystem::path packaging = std::filesystem::path(TQ740_SOURCE_DIR) / "packaging";
    QTemporaryDir root;
    const std::filesystem::path base = root.path().toStdString();
    const std::filesystem::path usr = base / "usr";
    std::filesystem::create_directories(usr / "mime" / "packages");
    std::filesystem::create_directories(usr / "applications");
    const std::filesystem::path home = base / "home";
    const FileTypePaths paths = FileTypePathsUnder(home);

    // Returns a copy with the first occurrence of `from` replaced. `from` must be present, since a
    // missing one makes find return npos and replace throw.
    auto replaced = [](std::string text, const std::string& from, const std::string& to) {
        return text.replace(text.find(from), from.size(), to);
    };
    const std::string entry = DesktopEntryText("/opt/tq740/tq740");
    // An entry that lists only the first two mime types, built by cutting the last three from the
    // current entry.
    const std::string olderEntry =
        replaced(entry, "application/x-tq740-pdw-text;application/vnd.sigrok.session;text/x-vcd;", "");
    const std::string package = MimePackageText();
    // A minimal package naming only the pdw type.
    const std::string olderPackage =
        "<mime-info>\n  <mime-type type=\"application/x-tq740-pdw\">\n  </mime-type>\n</mime-info>\n";
    struct Case {
        std::string Entry;
        std::string Package;
        bool Removed;
    };
    // The third row edits both files away from what the program would write, so they count as
    // someone else's and must stay.
    const Case cases[] = {
        {entry, package, true},
        {olderEntry, olderPackage, true},
        {replaced(entry, "NoDisplay=true", "NoDisplay=false"),
         replaced(package, "text/x-vcd", "text/x-other"), false},
    };
    // Each row starts over: the system files are removed first because copy_file fails when the
    // target already exists. The user files are then written before the installed ones appear.
    for (const Case& c : cases) {
        std::filesystem::remove(usr / "mime" / "packages" / "tq740.xml");
        std::filesystem::remove(usr / "applications" / "org.tq740.TQ740.desktop");
        std::filesystem::create_directories(paths.DesktopEntry.parent_path());
        std::filesystem::create_directories(paths.MimePackage.parent_path());
        WriteFileAtomically(paths.DesktopEntry, c.Entry);
        WriteFileAtomically(paths.MimePackage, c.Package);

        std::filesystem::copy_file(packaging / "tq740-mime.xml", usr / "mime" / "packages" / "tq740.xml");
        std::filesystem::copy_file(packaging / "org.tq740.TQ740.desktop",
                                   usr / "applications" / "org.tq740.TQ740.desktop");
        // Removing a user file counts as a change, so both flags equal Removed.
        FileTypeRegistration installed = RegisterFileTypes("/usr/bin/tq740", home, {usr});
        EXPECT_EQ(installed.DesktopEntryChanged, c.Removed) << c.Entry;
        EXPECT_EQ(installed.MimePackageChanged, c.Removed) << c.Package;
        EXPECT_EQ(std::filesystem::exists(paths.DesktopEntry), !c.Removed);
        EXPECT_EQ(std::filesystem::exists(paths.MimePackage), !c.Removed);
        // For removed rows ReadText sees no file and returns "".
        EXPECT_EQ(ReadText(paths.DesktopEntry), c.Removed ? "" : c.Entry);
    }
}

// Without an installed icon theme entry the windows still get the program's icon, built in.
TEST(MainWindowStartUp, ProgramIconWithoutTheIconTheme) {
    // The built-in icon must be usable without any icon theme.
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    // A 48 by 48 request must come back at full size, not smaller.
    EXPECT_EQ(icon.pixmap(48, 48).width(), 48);
}

// The path is wrapped in double quotes. Inside them, $, " and ` get a backslash, and each
// backslash is doubled once more for the desktop file. So a plain backslash becomes four and "$"
// becomes two backslashes then "$". A "%" is doubled to "%%" so it is not read as a field code.
TEST(MainWindowStartUp, ExecArgumentsAreQuotedForTheDesktop) {
    EXPECT_EQ(QuoteExecArgument("/usr/bin/tq740"), "\"/usr/bin/tq740\"");
    EXPECT_EQ(QuoteExecArgument("/a$b/c\"d`e"), "\"/a\\\\$b/c\\\\\"d\\\\`e\"");
    EXPECT_EQ(QuoteExecArgument("/x\\y/50%"), "\"/x\\\\\\\\y/50%%\"");
}

TEST(MainWindowStartUp, HandOverMessage) {
    // The name "/tmp/a b.pdw" has 12 characters, so with a 4-byte header and the terminating zero
    // the message is 17 bytes.
    std::vector<uint8_t> message = EncodeHandOver("/tmp/a b.pdw");
    // The terminating zero is what marks the message as complete.
    ASSERT_EQ(message.size(), 4u + 12u + 1u);
    EXPECT_EQ(message[0], 0x33);
    EXPECT_EQ(message.back(), 0);
    HandOverMessage whole = DecodeHandOver(message);
    EXPECT_EQ(whole.Status, HandOverStatus::Complete);
    EXPECT_EQ(whole.FileName, "/tmp/a b.pdw");

    // Bytes arrive in pieces: incomplete until the terminating zero.
    for (size_t cut : {0u, 2u, 4u, 10u, 16u}) {
        // Every cut is shorter than the 17 bytes. Even the cut at 16, which holds the whole name,
        // stays Incomplete because the zero is missing.
        EXPECT_EQ(DecodeHandOver(std::span(message).first(cut)).Status, HandOverStatus::Incomplete) << cut;
    }
    std::vector<uint8_t> wrong = message;
    // The second header byte is changed, so the header no longer matches.
    wrong[1] = 0x34;
    EXPECT_EQ(DecodeHandOver(wrong).Status, HandOverStatus::Invalid);
    // Two bytes are enough for a bad header to be reported as Invalid, rather than waiting for
    // more bytes.
    EXPECT_EQ(DecodeHandOver(std::span(wrong).first(2)).Status, HandOverStatus::Invalid);
}

}  // namespace
}  // namespace tq
