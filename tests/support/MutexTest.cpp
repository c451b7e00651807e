/*
 * Tests CLxMutex within one process, by its public calls and by the files it keeps in a folder
 * under the fixture's root. The tests start threads and, where order matters, pass promises
 * between them, so that the mutex is known to be held before the next step tries for it. Since a
 * Lock whose wait runs out still answers true, ownership is checked with IsHeldByCurrentThread
 * instead. The last two tests turn to the folder itself: which names may become files in it, and
 * what happens when it cannot be used.
 */
#include <atomic>
#include <future>
#include <string>
#include <thread>

#include "support/LxMutex.h"
#include "testkit/PrivateHome.h"

namespace fs = std::filesystem;

namespace {

class MutexTest : public TempEnvTest {
protected:
    fs::path Folder() const { return root / "runtime/cirrolift-mutex"; }
    size_t FilesInFolder() const {
        // A directory iterator throws on a missing folder, so that case is answered first; a
        // result of 0 therefore means either an empty folder or none.
        return fs::exists(Folder())
                   ? static_cast<size_t>(
                         std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()))
                   : 0;
    }
};

TEST_F(MutexTest, FirstObjectOfANameIsNewTheSecondIsNotAndTheLastRemovesTheFile) {
    {
        CLxMutex first("RAViruzedaVezuvAzi20260102030405123");
        EXPECT_TRUE(first.IsNew());
        CLxMutex second("RAViruzedaVezuvAzi20260102030405123");
        EXPECT_FALSE(second.IsNew());
        CLxMutex other("RAViruzedaVezuvAzi20260102030405124");
        EXPECT_TRUE(other.IsNew());
        // Three objects are alive but they use two names, and objects of one name share a file.
        EXPECT_EQ(FilesInFolder(), 2u);
    }
    EXPECT_EQ(FilesInFolder(), 0u);
    CLxMutex again("RAViruzedaVezuvAzi20260102030405123");
    EXPECT_TRUE(again.IsNew());
}

// Runs two threads that bump a counter with a deliberately slow read-modify-write.
void ExpectExclusion(CLxMutex& a, CLxMutex& b) {
    // A plain int on purpose: the mutex alone protects it. If both threads got in and read 5, both
    // would write 6 and one increment would be lost, leaving the total below 2 * 300 = 600.
    int counter = 0;
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    auto work = [&](CLxMutex& m) {
        for (int i = 0; i < 300; ++i) {
            CLxMutexLocker locker(m);
            // A locker whose wait ran out carries on without the mutex, so holding it has to be
            // checked on every round. The check comes before inside is raised, so a failure that
            // leaves the lambda here does not upset that count.
            ASSERT_TRUE(m.IsHeldByCurrentThread());
            // fetch_add gives the value before the addition: anything but 0 means the other thread
            // is between its own add and subtract.
            if (inside.fetch_add(1) != 0) {
                overlap = true;
            }
            const int seen = counter;
            std::this_thread::yield();
            counter = seen + 1;
            inside.fetch_sub(1);
        }
    };
    // std::thread copies its arguments, so std::ref is needed to make both threads work on the
    // caller's objects.
    std::thread t1(work, std::ref(a));
    std::thread t2(work, std::ref(b));
    t1.join();
    t2.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(counter, 600);
}

TEST_F(MutexTest, TwoObjectsOfOneNameExcludeEachOther) {
    CLxMutex a("shared-name", 10000);
    CLxMutex b("shared-name", 10000);
    ExpectExclusion(a, b);
}

TEST_F(MutexTest, OneObjectSharedByTwoThreadsExcludesThem) {
    CLxMutex a("shared-object", 10000);
    ExpectExclusion(a, a);
}

TEST_F(MutexTest, NestedLockersInOneThreadDoNotBlock) {
    CLxMutex a("nested", 2000);
    CLxMutex b("nested", 2000);  // the same named mutex through another object
    {
        CLxMutexLocker outer(a);
        CLxMutexLocker inner(a);
        CLxMutexLocker third(b);
        EXPECT_TRUE(a.IsHeldByCurrentThread());
    }
    EXPECT_FALSE(a.IsHeldByCurrentThread());
    // Released as often as it was taken: another thread gets it at once.
    auto other = std::async(std::launch::async, [&] {
        CLxMutexLocker locker(b);
        return b.IsHeldByCurrentThread();
    });
    EXPECT_TRUE(other.get());
}

TEST_F(MutexTest, WaitRunsOutAndTheCallerGoesOnWithoutIt) {
    CLxMutex holderSide("busy", 10000);
    CLxMutex waiterSide("busy", 50);
    std::promise<void> locked;
    std::promise<void> done;
    std::thread holder([&] {
        CLxMutexLocker locker(holderSide);
        locked.set_value();
        done.get_future().wait();
    });
    // Without this wait the short attempt below could come first and get a free mutex.
    locked.get_future().wait();
    {
        CLxMutexLocker locker(waiterSide);  // runs on after the short wait
        EXPECT_FALSE(waiterSide.IsHeldByCurrentThread());
    }
    waiterSide.Unlock();  // not the holder: nothing happens
    EXPECT_TRUE(waiterSide.Lock());
    EXPECT_FALSE(waiterSide.IsHeldByCurrentThread());
    done.set_value();
    // The join guarantees that the holder's locker has been destroyed, so the next Lock finds the
    // mutex free.
    holder.join();
    EXPECT_TRUE(waiterSide.Lock());
    EXPECT_TRUE(waiterSide.IsHeldByCurrentThread());
    waiterSide.Unlock();
}

TEST_F(MutexTest, DestroyingTheHoldingObjectReleasesIt) {
    CLxMutex waiter("dropped", 10000);
    {
        CLxMutex holder("dropped");
        ASSERT_TRUE(holder.Lock());
        // The probe needs a thread of its own: the holding thread may lock the same name again, so
        // a probe made here would succeed.
        auto attempt = std::async(std::launch::async, [&] {
            CLxMutex probe("dropped", 20);
            probe.Lock();
            return probe.IsHeldByCurrentThread();
        });
        EXPECT_FALSE(attempt.get());
    }
    auto later = std::async(std::launch::async, [&] {
        CLxMutexLocker locker(waiter);
        return waiter.IsHeldByCurrentThread();
    });
    EXPECT_TRUE(later.get());
}

// A holder thread that ends without unlocking abandons the mutex, however deep it held it, and
// whichever object of the name the next thread uses; a thread waiting at that moment gets it.
TEST_F(MutexTest, HolderThreadThatEndsWithoutReleasingAbandonsIt) {
    for (const int depth : {1, 3}) {
        CLxMutex used("abandoned-by-thread", 20000);
        CLxMutex other("abandoned-by-thread", 20000);
        std::thread([&] {
            for (int i = 0; i < depth; ++i) {
                EXPECT_TRUE(used.Lock());
            }
            EXPECT_TRUE(used.IsHeldByCurrentThread());
        }).join();
        EXPECT_FALSE(used.IsHeldByCurrentThread());
        for (CLxMutex* next : {&used, &other}) {
            auto taken = std::async(std::launch::async, [next] {
                CLxMutexLocker locker(*next);
                return next->IsHeldByCurrentThread();
            });
            EXPECT_TRUE(taken.get()) << depth;
        }
    }

    CLxMutex waited("abandoned-while-waiting", 20000);
    std::promise<void> locked;
    std::promise<void> end;
    std::thread holder([&] {
        // Locked directly because a locker would release the mutex as the thread's function
        // returns, and nothing would be abandoned.
        waited.Lock();
        locked.set_value();
        end.get_future().wait();
    });
    locked.get_future().wait();
    auto waiter = std::async(std::launch::async, [&] {
        CLxMutexLocker locker(waited);
        return waited.IsHeldByCurrentThread();
    });
    end.set_value();
    holder.join();
    EXPECT_TRUE(waiter.get());
}

TEST_F(MutexTest, UnnamedMutexIsAlwaysNewAndPrivate) {
    CLxMutex a(nullptr);
    CLxMutex b("");
    EXPECT_TRUE(a.IsNew());
    EXPECT_TRUE(b.IsNew());
    CLxMutexLocker la(a);
    CLxMutexLocker lb(b);
    EXPECT_TRUE(a.IsHeldByCurrentThread());
    EXPECT_TRUE(b.IsHeldByCurrentThread());
}

TEST_F(MutexTest, NoNameReachesOutsideTheFolder) {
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
        // Keeps every mutex alive to the end of the block, so that a name sharing a file with an
        // earlier one shows up as not new. For example, turning the slash of "a/b" into %2F
        // without also escaping percent signs would make it collide with "a%2Fb".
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
    // The mutex folder must be the single entry here; "../escape" taken literally would add a
    // second one beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(root / "runtime"), fs::directory_iterator()), 1);
    EXPECT_EQ(std::distance(fs::directory_iterator(root), fs::directory_iterator()), 2);
}

// When the private folder is not safe the mutex is inert: Lock answers false and a locker runs
// its scope at once, holding nothing.
TEST_F(MutexTest, UnsafeFolderMakesAnInertMutex) {
    const auto makeFile = [&] { WriteFile(Folder(), "x"); };
    const auto makeLink = [&] {
        fs::create_directory(root / "elsewhere");
        // Gives the link's target owner-only permissions, so that the link itself is what gets the
        // folder refused.
        fs::permissions(root / "elsewhere", fs::perms::owner_all);
        fs::create_directory_symlink(root / "elsewhere", Folder());
    };
    const auto makeOpenFolder = [&] {
        fs::create_directory(Folder());
        // Set separately because the umask can take bits away from a newly created directory.
        fs::permissions(Folder(),
                        fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
    };
    const auto makeMissingRuntime = [&] { fs::remove(root / "runtime"); };
    const std::function<void()> setups[] = {makeFile, makeLink, makeOpenFolder, makeMissingRuntime};
    for (const auto& setup : setups) {
        // Clears what the previous setup planted. For a symlink this removes the link and not its
        // target, so "elsewhere" survives for the check after the loop. It also leaves the runtime
        // directory without this entry, which matters because makeMissingRuntime uses fs::remove,
        // and that fails on a directory that is not empty.
        fs::remove_all(Folder());
        setup();
        CLxMutex mutex("inert");
        // No other object has this name, yet an inert mutex does not count as new.
        EXPECT_FALSE(mutex.IsNew());
        EXPECT_FALSE(mutex.Lock());
        {
            CLxMutexLocker locker(mutex);
            EXPECT_FALSE(mutex.IsHeldByCurrentThread());
        }
        mutex.Unlock();
        fs::create_directories(root / "runtime");
    }
    // No lock file may have been created through the symlink.
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
}

}  // namespace
