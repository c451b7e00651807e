// The POSIX backend's own side: the lock files in the private runtime folder.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/LxMutex.h"
#include "testkit/PrivateHome.h"

namespace fs = std::filesystem;

namespace {

class MutexFolderTest : public TempEnvTest {
protected:
    fs::path Folder() const { return root / "runtime/cirrolift-mutex"; }
    // A missing folder counts as empty, because a directory_iterator on it would throw. The folder
    // need not exist before the first mutex is made.
    size_t FilesInFolder() const {
        return fs::exists(Folder())
                   ? static_cast<size_t>(
                         std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()))
                   : 0;
    }
};

TEST_F(MutexFolderTest, EachNameIsOneFileRemovedWithItsLastObject) {
    {
        CLxMutex first("RAViruzedaVezuvAzi20260102030405123");
        EXPECT_TRUE(first.IsNew());
        CLxMutex second("RAViruzedaVezuvAzi20260102030405123");
        EXPECT_FALSE(second.IsNew());
        CLxMutex other("RAViruzedaVezuvAzi20260102030405124");
        EXPECT_TRUE(other.IsNew());
        // Three objects are alive but only two names, hence two files.
        EXPECT_EQ(FilesInFolder(), 2u);
    }
    EXPECT_EQ(FilesInFolder(), 0u);
    // With the last holder of the name gone, its file went too, so the same name counts as new
    // again.
    CLxMutex again("RAViruzedaVezuvAzi20260102030405123");
    EXPECT_TRUE(again.IsNew());
}

TEST_F(MutexFolderTest, NoNameReachesOutsideTheFolder) {
    // Some names are chosen to collide if they were turned into file names carelessly: "a/b" and
    // "a%2Fb" if the escape sign itself were not escaped, and the two long ones if they were
    // simply cut off.
    const std::string names[] = {"../escape",
                                 "a/b",
                                 "..",
                                 ".",
                                 "/etc/passwd",
                                 "a%2Fb",
                                 std::string(400, 'n'),
                                 std::string(400, 'n') + "x",
                                 "\n*?"};
    {
        // All the objects stay alive together. If two names shared a file, the later one would
        // find it there and IsNew would be false.
        std::vector<std::unique_ptr<CLxMutex>> all;
        for (const std::string& name : names) {
            all.push_back(std::make_unique<CLxMutex>(name.c_str(), 1000));
            EXPECT_TRUE(all.back()->IsNew()) << name;  // every name is its own mutex
            CLxMutexLocker locker(*all.back());
            EXPECT_TRUE(all.back()->IsHeldByCurrentThread()) << name;
        }
        EXPECT_EQ(FilesInFolder(), std::size(names));
        for (const auto& entry : fs::directory_iterator(Folder())) {
            EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        }
    }
    EXPECT_EQ(FilesInFolder(), 0u);
    // The mutex folder must be the only entry beside which "../escape" could have left a file.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "runtime"), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
}

// When the private folder is not safe the mutex is inert: Lock answers false and a locker runs
// its scope at once, holding nothing.
TEST_F(MutexFolderTest, UnsafeFolderMakesAnInertMutex) {
    const auto makeFile = [&] { WriteFile(Folder(), "x"); };
    const auto makeLink = [&] {
        // The link's target is a proper folder open to its owner alone, so the link itself is the
        // only reason to refuse it.
        fs::create_directory(root / "elsewhere");
        fs::permissions(root / "elsewhere", fs::perms::owner_all);
        fs::create_directory_symlink(root / "elsewhere", Folder());
    };
    const auto makeOpenFolder = [&] {
        fs::create_directory(Folder());
        // Permissions are set in a separate step because the umask would take bits away from those
        // given at creation.
        fs::permissions(Folder(),
                        fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    };
    const auto makeMissingRuntime = [&] { fs::remove(root / "runtime"); };
    const std::function<void()> setups[] = {makeFile, makeLink, makeOpenFolder, makeMissingRuntime};
    for (const auto& setup : setups) {
        // Clears what the previous setup left. For a symbolic link only the link is removed, so
        // "elsewhere" remains for the check at the end.
        fs::remove_all(Folder());
        setup();
        CLxMutex mutex("inert");
        EXPECT_FALSE(mutex.IsNew());
        EXPECT_FALSE(mutex.Lock());
        {
            CLxMutexLocker locker(mutex);
            EXPECT_FALSE(mutex.IsHeldByCurrentThread());
        }
        // Called although Lock failed, as a caller that ignores the answer would do.
        mutex.Unlock();
        // The last setup removes the runtime folder; in the other rounds this changes nothing.
        fs::create_directories(root / "runtime");
    }
    // Nothing may have been written through the link.
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
}

TEST_F(MutexFolderTest, FallsBackToAPrivateFolderInTmp) {
    unsetenv("XDG_RUNTIME_DIR");
    // The folder in /tmp lies outside the test's own root and is shared by the user's processes,
    // so the process id keeps parallel runs from meeting on one name.
    const std::string name = "fallback-" + std::to_string(getpid());
    CLxMutex mutex(name.c_str(), 1000);
    ASSERT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.IsHeldByCurrentThread());
    const auto folder = std::filesystem::path("/tmp/cirrolift-" + std::to_string(geteuid()));
    EXPECT_TRUE(std::filesystem::exists(folder / ("m-" + name + ".lock")));
    const auto perms = std::filesystem::symlink_status(folder).permissions();
    // Masked to the permission bits, this asks for exactly owner access: more for others or less
    // for the owner both fail.
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    mutex.Unlock();
}

// A child forked while this process holds the mutex inherits the lock file's locks; when it
// ends normally its thread-exit clean-up must leave the parent's hold alone.
TEST_F(MutexFolderTest, ForkedChildEndingDoesNotDropTheParentsHold) {
    CLxMutex mutex("forked", 1000);
    ASSERT_TRUE(mutex.Lock());
    const pid_t ending = fork();
    ASSERT_GE(ending, 0);
    if (ending == 0) {
        std::exit(0);  // runs the exit handlers of the thread that forked
    }
    ASSERT_EQ(waitpid(ending, nullptr, 0), ending);
    // A second child tests the hold from outside, because the parent's own object could still
    // believe it holds a lock that is gone.
    const pid_t probe = fork();
    ASSERT_GE(probe, 0);
    if (probe == 0) {
        CLxMutex other("forked", 50);
        other.Lock();
        // The answer travels in the exit status: 0 when the name could not be locked, 1 when it
        // could. _exit skips the exit handlers, so the probe does no clean-up of its own.
        _exit(other.IsHeldByCurrentThread() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(probe, &status, 0), probe);
    // WIFEXITED comes first so that a probe killed by a signal does not count as a pass.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the parent's hold was lost";
    mutex.Unlock();
}

}  // namespace
