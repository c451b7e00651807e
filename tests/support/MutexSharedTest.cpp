// What every CLxMutex backend does, through its public interface only.
#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SupportSandbox.h"
#include "support/LxMutex.h"
#include "testkit/SelfChild.h"

namespace fs = std::filesystem;

namespace {

using MutexTest = SupportSandbox;

TEST_F(MutexTest, FirstObjectOfANameIsNewTheSecondIsNot) {
    const std::string name = MutexName("RAViruzedaVezuvAzi20260102030405123");
    {
        CLxMutex first(name.c_str());
        EXPECT_TRUE(first.IsNew());
        CLxMutex second(name.c_str());
        EXPECT_FALSE(second.IsNew());
        CLxMutex other(MutexName("RAViruzedaVezuvAzi20260102030405124").c_str());
        EXPECT_TRUE(other.IsNew());
    }
    CLxMutex again(name.c_str());
    EXPECT_TRUE(again.IsNew());
}

// Runs two threads that bump a counter with a deliberately slow read-modify-write.
void ExpectExclusion(CLxMutex& a, CLxMutex& b) {
    int counter = 0;
    std::atomic<int> inside{0};
    std::atomic<bool> overlap{false};
    auto work = [&](CLxMutex& m) {
        for (int i = 0; i < 300; ++i) {
            CLxMutexLocker locker(m);
            ASSERT_TRUE(m.IsHeldByCurrentThread());
            if (inside.fetch_add(1) != 0) {
                overlap = true;
            }
            const int seen = counter;
            std::this_thread::yield();
            counter = seen + 1;
            inside.fetch_sub(1);
        }
    };
    std::thread t1(work, std::ref(a));
    std::thread t2(work, std::ref(b));
    t1.join();
    t2.join();
    EXPECT_FALSE(overlap);
    EXPECT_EQ(counter, 600);
}

TEST_F(MutexTest, TwoObjectsOfOneNameExcludeEachOther) {
    CLxMutex a(MutexName("shared-name").c_str(), 10000);
    CLxMutex b(MutexName("shared-name").c_str(), 10000);
    ExpectExclusion(a, b);
}

TEST_F(MutexTest, OneObjectSharedByTwoThreadsExcludesThem) {
    CLxMutex a(MutexName("shared-object").c_str(), 10000);
    ExpectExclusion(a, a);
}

TEST_F(MutexTest, NestedLockersInOneThreadDoNotBlock) {
    CLxMutex a(MutexName("nested").c_str(), 2000);
    CLxMutex b(MutexName("nested").c_str(), 2000);  // the same named mutex through another object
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
    CLxMutex holderSide(MutexName("busy").c_str(), 10000);
    CLxMutex waiterSide(MutexName("busy").c_str(), 50);
    std::promise<void> locked;
    std::promise<void> done;
    std::thread holder([&] {
        CLxMutexLocker locker(holderSide);
        locked.set_value();
        done.get_future().wait();
    });
    locked.get_future().wait();
    {
        CLxMutexLocker locker(waiterSide);  // runs on after the short wait
        EXPECT_FALSE(waiterSide.IsHeldByCurrentThread());
    }
    waiterSide.Unlock();  // not the holder: nothing happens
    EXPECT_TRUE(waiterSide.Lock());
    EXPECT_FALSE(waiterSide.IsHeldByCurrentThread());
    done.set_value();
    holder.join();
    EXPECT_TRUE(waiterSide.Lock());
    EXPECT_TRUE(waiterSide.IsHeldByCurrentThread());
    waiterSide.Unlock();
}

// The holder's record must be its own: a release followed at once by another thread's lock
// leaves that thread the holder, and the first thread not.
TEST_F(MutexTest, HandOverBetweenThreadsKeepsEachHoldersRecord) {
    CLxMutex shared(MutexName("hand-over").c_str(), 10000);
    std::atomic<int> wrongRecords{0};
    auto work = [&] {
        for (int i = 0; i < 200; ++i) {
            shared.Lock();
            if (!shared.IsHeldByCurrentThread()) {
                ++wrongRecords;
            }
            shared.Unlock();
            if (shared.IsHeldByCurrentThread()) {
                ++wrongRecords;
            }
        }
    };
    std::thread t1(work);
    std::thread t2(work);
    t1.join();
    t2.join();
    EXPECT_EQ(wrongRecords.load(), 0);
}

TEST_F(MutexTest, DestroyingTheHoldingObjectReleasesIt) {
    const std::string name = MutexName("dropped");
    CLxMutex waiter(name.c_str(), 10000);
    {
        CLxMutex holder(name.c_str());
        ASSERT_TRUE(holder.Lock());
        auto attempt = std::async(std::launch::async, [&] {
            CLxMutex probe(name.c_str(), 20);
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

// Any name works and is its own mutex: path-like names, the system's namespace separator,
// names far longer than the system allows (and two that differ only at their end), non-ASCII.
TEST_F(MutexTest, EveryNameIsItsOwnWorkingMutex) {
    const std::string names[] = {"../escape",
                                 "a/b",
                                 "a\\b",
                                 "Global\\x",
                                 "..",
                                 "/etc/passwd",
                                 "a%2Fb",
                                 "a%5Cb",
                                 std::string(400, 'n'),
                                 std::string(400, 'n') + "x",
                                 std::string(1000, 'n') + "\xC3\xA9",
                                 "Gr\xC3\xB6\xC3\x9F"
                                 "e \xE6\x97\xA5\xE6\x9C\xAC",
                                 "\n*?"};
    std::vector<std::unique_ptr<CLxMutex>> all;
    for (const std::string& base : names) {
        const std::string name = MutexName(base);
        all.push_back(std::make_unique<CLxMutex>(name.c_str(), 1000));
        EXPECT_TRUE(all.back()->IsNew()) << base;
        CLxMutexLocker locker(*all.back());
        EXPECT_TRUE(all.back()->IsHeldByCurrentThread()) << base;
        // A second object of that name is that mutex: another thread cannot have it now.
        auto other = std::async(std::launch::async, [&name] {
            CLxMutex same(name.c_str(), 20);
            same.Lock();
            return !same.IsNew() && !same.IsHeldByCurrentThread();
        });
        EXPECT_TRUE(other.get()) << base;
    }
}

// A holder thread that ends without unlocking abandons the mutex, however deep it held it, and
// whichever object of the name the next thread uses; a thread waiting at that moment gets it.
TEST_F(MutexTest, HolderThreadThatEndsWithoutReleasingAbandonsIt) {
    for (const int depth : {1, 3}) {
        CLxMutex used(MutexName("abandoned-by-thread").c_str(), 20000);
        CLxMutex other(MutexName("abandoned-by-thread").c_str(), 20000);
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

    CLxMutex waited(MutexName("abandoned-while-waiting").c_str(), 20000);
    std::promise<void> locked;
    std::promise<void> end;
    std::thread holder([&] {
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

// ---- Across processes. A child's argument is "mutex name|folder" ----

std::string ArgName(const std::string& argument) {
    return argument.substr(0, argument.find('|'));
}
fs::path ArgFolder(const std::string& argument) {
    return fs::u8path(argument.substr(argument.find('|') + 1));
}

// Bumps a number in a file with a slow read-modify-write; only exclusion keeps every increment.
int BumpCounter(const std::string& name, const fs::path& file, int times) {
    CLxMutex mutex(name.c_str(), 60000);
    for (int i = 0; i < times; ++i) {
        CLxMutexLocker locker(mutex);
        if (!mutex.IsHeldByCurrentThread()) {
            return 2;
        }
        int value = 0;
        {
            std::ifstream in(file);
            in >> value;
        }
        std::this_thread::yield();
        std::ofstream(file, std::ios::trunc) << value + 1;
    }
    return 0;
}

const bool kBumper = RegisterChildRole("bump", [](const std::string& argument) {
    return BumpCounter(ArgName(argument), ArgFolder(argument) / "counter.txt", 200);
});

// Opens the name, tells whether it was new, and keeps it until told to finish.
const bool kOpener = RegisterChildRole("open", [](const std::string& argument) {
    CLxMutex mine(ArgName(argument).c_str());
    SignalFile(ArgFolder(argument) / (mine.IsNew() ? "new" : "old"));
    SignalFile(ArgFolder(argument) / "opened");
    return WaitForFile(ArgFolder(argument) / "finish") ? 0 : 1;
});

// Holds the mutex until killed.
const bool kHolder = RegisterChildRole("hold", [](const std::string& argument) {
    CLxMutex mutex(ArgName(argument).c_str());
    if (!mutex.Lock() || !mutex.IsHeldByCurrentThread()) {
        return 1;
    }
    SignalFile(ArgFolder(argument) / "locked");
    WaitForFile(ArgFolder(argument) / "never");
    return 0;
});

// Locks in a thread that ends holding it; the process lives on until told to finish.
const bool kThreadHolder = RegisterChildRole("thread-holds", [](const std::string& argument) {
    CLxMutex mutex(ArgName(argument).c_str());
    bool held = false;
    std::thread([&] { held = mutex.Lock() && mutex.IsHeldByCurrentThread(); }).join();
    if (!held) {
        return 1;
    }
    SignalFile(ArgFolder(argument) / "locked");
    return WaitForFile(ArgFolder(argument) / "finish") ? 0 : 1;
});

class MutexProcessTest : public SupportSandbox {
protected:
    std::string Argument(const std::string& name) const {
        return MutexName(name) + "|" + root.u8string();
    }
};

TEST_F(MutexProcessTest, TwoProcessesHoldTheMutexInTurn) {
    std::ofstream(root / "counter.txt") << 0;
    SelfChild child("bump", Argument("counter"));
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(BumpCounter(MutexName("counter"), root / "counter.txt", 200), 0);
    EXPECT_EQ(child.Wait(), 0);
    std::ifstream in(root / "counter.txt");
    int value = 0;
    in >> value;
    EXPECT_EQ(value, 400);
}

TEST_F(MutexProcessTest, IsNewSeesObjectsOfOtherProcesses) {
    SelfChild child("open", Argument("across"));
    ASSERT_TRUE(WaitForFile(root / "opened"));
    EXPECT_TRUE(fs::exists(root / "new"));
    {
        CLxMutex theirs(MutexName("across").c_str());
        EXPECT_FALSE(theirs.IsNew());
    }
    SignalFile(root / "finish");
    EXPECT_EQ(child.Wait(), 0);
    CLxMutex after(MutexName("across").c_str());  // the child ended: the name is free again
    EXPECT_TRUE(after.IsNew());
}

TEST_F(MutexProcessTest, HolderKilledWhileHoldingCountsAsReleased) {
    SelfChild child("hold", Argument("abandoned"));
    ASSERT_TRUE(WaitForFile(root / "locked"));

    CLxMutex probe(MutexName("abandoned").c_str(), 30);
    EXPECT_FALSE(probe.IsNew());
    EXPECT_TRUE(probe.Lock());  // the wait runs out: the child holds it
    EXPECT_FALSE(probe.IsHeldByCurrentThread());

    // The holder is killed only once this thread is on its way into the wait, and still holds
    // the mutex then (a probe from the killing thread runs out): the wait sees the holder die.
    CLxMutex waiter(MutexName("abandoned").c_str(), 60000);
    std::promise<void> entering;
    auto killer = std::async(std::launch::async, [&, entered = entering.get_future()] {
        entered.wait();
        CLxMutex stillHeld(MutexName("abandoned").c_str(), 30);
        EXPECT_TRUE(stillHeld.Lock());
        EXPECT_FALSE(stillHeld.IsHeldByCurrentThread());
        child.Kill();
    });
    entering.set_value();
    EXPECT_TRUE(waiter.Lock());  // waiting when the holder dies
    EXPECT_TRUE(waiter.IsHeldByCurrentThread());
    killer.get();
    EXPECT_EQ(child.Wait(), -1);
    waiter.Unlock();
}

// A thread of another process that ends holding the mutex releases it to this process, while
// that process lives on.
TEST_F(MutexProcessTest, HolderThreadEndingInAnotherProcessReleasesIt) {
    SelfChild child("thread-holds", Argument("thread-abandoned"));
    ASSERT_TRUE(WaitForFile(root / "locked"));
    CLxMutex waiter(MutexName("thread-abandoned").c_str(), 60000);
    EXPECT_TRUE(waiter.Lock());
    EXPECT_TRUE(waiter.IsHeldByCurrentThread());
    waiter.Unlock();
    SignalFile(root / "finish");
    EXPECT_EQ(child.Wait(), 0);
}

}  // namespace
