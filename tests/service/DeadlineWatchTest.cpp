// The watch that ends connections past their deadline, in-process on socket pairs: the far end
// sees the end of the stream once the watch has acted.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "DeadlineWatch.h"

namespace {

using Clock = DeadlineWatch::Clock;

struct SocketPair {
    int near = -1;  // the connection the watch knows
    int far = -1;   // the client's end
    SocketPair() {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
            near = fds[0];
            far = fds[1];
        }
    }
    ~SocketPair() {
        close(near);
        close(far);
    }
};

// True when the far end reads the end of the stream within the bound (a regression guard only).
bool FarEndSeesTheEnd(const SocketPair& pair) {
    pollfd wait{pair.far, POLLIN, 0};
    char byte;
    return poll(&wait, 1, 20000) == 1 && read(pair.far, &byte, 1) == 0;
}

TEST(DeadlineWatchTest, EndsAConnectionOnceItsDeadlinePasses) {
    struct Case {
        const char* what;
        void (*arrange)(DeadlineWatch& watch, const void* key, int fd);
    };
    const Case cases[] = {
        {"a deadline already past",
         [](DeadlineWatch& watch, const void* key, int fd) { watch.Watch(key, fd, Clock::now()); }},
        {"no deadline, then one moved to now",
         [](DeadlineWatch& watch, const void* key, int fd) {
             watch.Watch(key, fd, Clock::time_point::max());
             watch.Set(key, Clock::now());
         }},
        {"paused, then resumed with a past deadline",
         [](DeadlineWatch& watch, const void* key, int fd) {
             watch.Watch(key, fd, Clock::now() + std::chrono::hours(1));
             watch.Pause(key);
             watch.Set(key, Clock::now() - std::chrono::seconds(1));
         }},
    };
    for (const Case& c : cases) {
        DeadlineWatch watch;
        SocketPair pair;
        ASSERT_GE(pair.near, 0);
        c.arrange(watch, &pair, pair.near);
        EXPECT_TRUE(FarEndSeesTheEnd(pair)) << c.what;
        watch.Forget(&pair);
    }
}

// A connection forgotten (closed by the server) is never touched again, even when another
// connection's deadline wakes the watch.
TEST(DeadlineWatchTest, LeavesAForgottenConnectionAlone) {
    DeadlineWatch watch;
    SocketPair forgotten;
    SocketPair other;
    watch.Watch(&forgotten, forgotten.near, Clock::time_point::max());
    watch.Forget(&forgotten);
    watch.Set(&forgotten, Clock::now());
    watch.Watch(&other, other.near, Clock::now());
    EXPECT_TRUE(FarEndSeesTheEnd(other));
    ASSERT_EQ(write(forgotten.near, "x", 1), 1) << "still open for writing";
    char byte = 0;
    EXPECT_EQ(read(forgotten.far, &byte, 1), 1);
    watch.Forget(&other);
}

}  // namespace
