// The runtime folder used without $XDG_RUNTIME_DIR, and the instance lock in it: neither lets
// another local user hold, read or redirect what the program keeps there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "app/instance_lock.h"
#include "link/runtime_folder.h"
#include "temp_folder.h"

namespace tq {
namespace {

using testing::TempFolder;
namespace fs = std::filesystem;

// Each case starts with nothing at the folder's path and builds one kind of entry there.
// PrivateRuntimeFolder must then return that path only when it is a real folder owned by the
// effective user with mode 0700, and an empty path otherwise.
TEST(RuntimeFolder, OnlyAFolderOfTheUsersOwnClosedToOthersIsUsed) {
    TempFolder parent;
    // The name carries the effective uid, so users sharing one parent look for different folders.
    const fs::path folder = parent / ("tq740-runtime-" + std::to_string(geteuid()));
    struct Case {
        const char* name;
        std::function<void()> prepare;
        bool used;
        bool asRootOnly = false;
    };
    const Case cases[] = {
        {"missing: made private", [] {}, true},
        {"already private", [&] { mkdir(folder.c_str(), 0700); }, true},
        {"open to others",
         [&] {
             mkdir(folder.c_str(), 0700);
             chmod(folder.c_str(), 0777);
         },
         false},
        {"readable by the group",
         [&] {
             mkdir(folder.c_str(), 0700);
             chmod(folder.c_str(), 0750);
         },
         false},
        {"a link to a private folder",
         [&] {
             mkdir((parent / "elsewhere").c_str(), 0700);
             // The link is refused even though the folder it points at is mode 0700.
             fs::create_directory_symlink(parent / "elsewhere", folder);
         },
         false},
        {"a file", [&] { testing::WriteBytes(folder, "x"); }, false},
        {"another user's",
         [&] {
             mkdir(folder.c_str(), 0700);
             // The result is ignored, because without root the chown fails; that is why this case
             // is skipped for other users.
             [[maybe_unused]] int changed = chown(folder.c_str(), 65534, 65534);
         },
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asRootOnly && geteuid() != 0) continue;  // only root can give a folder away
        // All cases share one path, so whatever the previous case left there (folder, link or
        // file) is removed first.
        fs::remove_all(folder);
        fs::remove_all(parent / "elsewhere");
        c.prepare();
        const fs::path used = PrivateRuntimeFolder(parent.Path());
        EXPECT_EQ(used, c.used ? folder : fs::path());
        if (c.used) {
            struct stat info {};
            // lstat rather than stat, so the mode checked belongs to the entry at the path and not
            // to anything it leads to; in the missing case this shows the folder was created 0700.
            ASSERT_EQ(lstat(folder.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u);
        }
    }
}

TEST(InstanceLock, IsNotTakenThroughALinkOrWithoutAFolder) {
    TempFolder folder;
    testing::WriteBytes(folder / "target", "");
    // The lock file's own name is a link to an existing file, so taking the lock through it must
    // fail.
    fs::create_symlink(folder / "target", folder / "TQ-740.lock");
    EXPECT_FALSE(InstanceLock::TryAcquire(folder.Path()));
    EXPECT_FALSE(InstanceLock::TryAcquire(fs::path()));
    fs::remove(folder / "TQ-740.lock");
    EXPECT_TRUE(InstanceLock::TryAcquire(folder.Path()));
}

}  // namespace
}  // namespace tq
