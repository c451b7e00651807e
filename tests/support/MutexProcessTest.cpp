#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "support/LxMutex.h"
#include "testkit/PrivateHome.h"

namespace {

// A child process, killed and reaped at the end of the test whatever happens.
class Child {
public:
    template <typename Body>
    explicit Child(Body body) {
        m_pid = fork();
        if (m_pid == 0) {
            _exit(body());
        }
    }
    ~Child() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    pid_t Pid() const { return m_pid; }
    // Exit status, or -1 when it did not end normally.
    int Wait() {
        int status = 0;
        const pid_t pid = m_pid;
        m_pid = -1;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
            return -1;
        }
        return WEXITSTATUS(status);
    }

private:
    pid_t m_pid;
};

// Blocks (bounded) until the other end writes a byte.
bool ReadByte(int fd) {
    char c;
    return read(fd, &c, 1) == 1;
}

class MutexProcessTest : public TempEnvTest {};

// Both processes bump a number in a file with a slow read-modify-write; only exclusion keeps
// every increment.
int BumpCounter(const std::filesystem::path& file, int times) {
    CLxMutex mutex("counter", 20000);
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

TEST_F(MutexProcessTest, TwoProcessesHoldTheMutexInTurn) {
    const auto file = root / "counter.txt";
    WriteFile(file, "0");
    Child child([&] { return BumpCounter(file, 200); });
    ASSERT_GT(child.Pid(), 0);
    EXPECT_EQ(BumpCounter(file, 200), 0);
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(ReadFile(file), "400");
}

TEST_F(MutexProcessTest, IsNewSeesObjectsOfOtherProcesses) {
    int ready[2];
    int finish[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(finish), 0);
    Child child([&] {
        CLxMutex mine("across");
        const char c = mine.IsNew() ? 'n' : 'o';
        if (write(ready[1], &c, 1) != 1) {
            return 1;
        }
        ReadByte(finish[0]);
        return 0;
    });
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    EXPECT_EQ(c, 'n');
    {
        CLxMutex theirs("across");
        EXPECT_FALSE(theirs.IsNew());
    }
    ASSERT_EQ(write(finish[1], "x", 1), 1);
    EXPECT_EQ(child.Wait(), 0);
    CLxMutex after("across");  // the child ended: the name is free again
    EXPECT_TRUE(after.IsNew());
    for (int fd : {ready[0], ready[1], finish[0], finish[1]}) {
        close(fd);
    }
}

TEST_F(MutexProcessTest, HolderKilledWhileHoldingCountsAsReleased) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    Child child([&] {
        CLxMutex mutex("abandoned");
        if (!mutex.Lock() || !mutex.IsHeldByCurrentThread() || write(ready[1], "L", 1) != 1) {
            return 1;
        }
        pause();  // holds it until killed
        return 0;
    });
    ASSERT_TRUE(ReadByte(ready[0]));

    CLxMutex probe("abandoned", 30);
    EXPECT_FALSE(probe.IsNew());
    EXPECT_TRUE(probe.Lock());  // the wait runs out: the child holds it
    EXPECT_FALSE(probe.IsHeldByCurrentThread());

    CLxMutex waiter("abandoned", 20000);
    auto killer = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(child.Pid(), SIGKILL);
    });
    EXPECT_TRUE(waiter.Lock());  // waiting when the holder dies
    EXPECT_TRUE(waiter.IsHeldByCurrentThread());
    killer.get();
    EXPECT_EQ(child.Wait(), -1);
    waiter.Unlock();
    close(ready[0]);
    close(ready[1]);
}

// A thread of another process that ends holding the mutex releases it to this process, while
// that process lives on.
TEST_F(MutexProcessTest, HolderThreadEndingInAnotherProcessReleasesIt) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    Child child([&] {
        CLxMutex mutex("thread-abandoned");
        bool held = false;
        std::thread([&] { held = mutex.Lock() && mutex.IsHeldByCurrentThread(); }).join();
        if (!held || write(ready[1], "L", 1) != 1) {
            return 1;
        }
        pause();  // the process lives on; only its holding thread ended
        return 0;
    });
    ASSERT_TRUE(ReadByte(ready[0]));
    CLxMutex waiter("thread-abandoned", 20000);
    EXPECT_TRUE(waiter.Lock());
    EXPECT_TRUE(waiter.IsHeldByCurrentThread());
    waiter.Unlock();
    close(ready[0]);
    close(ready[1]);
}

TEST_F(MutexProcessTest, FallsBackToAPrivateFolderInTmp) {
    unsetenv("XDG_RUNTIME_DIR");
    const std::string name = "fallback-" + std::to_string(getpid());
    CLxMutex mutex(name.c_str(), 1000);
    ASSERT_TRUE(mutex.Lock());
    EXPECT_TRUE(mutex.IsHeldByCurrentThread());
    const auto folder = std::filesystem::path("/tmp/cirrolift-" + std::to_string(geteuid()));
    EXPECT_TRUE(std::filesystem::exists(folder / ("m-" + name + ".lock")));
    const auto perms = std::filesystem::symlink_status(folder).permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);
    mutex.Unlock();
}

}  // namespace
