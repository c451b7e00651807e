// POSIX backend of CLxMutex.
//
// Each name is a lock file in a private per-user folder ($XDG_RUNTIME_DIR/cirrolift-mutex, else
// /tmp/cirrolift-<uid>, which must be ours, mode 0700 and not a link). The file name is the
// mutex name with every byte outside [A-Za-z0-9_-] written as %HH, so no name can reach outside
// the folder. Three one-byte ranges of the file carry open-file-description (OFD) locks, which
// the kernel drops when the last descriptor closes, so a holder that dies releases everything:
//   byte 0  the mutex itself: a write lock while some thread holds it;
//   byte 1  users: every live registration keeps a read lock here, so "nobody else has the
//           name" is "a write lock on byte 1 would not conflict" (IsNew);
//   byte 2  guard: held for the few steps of registering and unregistering, so that checking
//           byte 1 and taking it, or finding no users and removing the file, are atomic.
// An opener that wins the guard checks that its descriptor is still the file at that path; if
// the last user removed the file meanwhile it starts again, so everyone meets on one file.
//
// Within one process all CLxMutex objects of a name share one registration, because a named
// mutex is owned by a thread, not by a handle: the holding thread may lock it again through any
// object of that name, and other threads of the process wait as other processes do.
//
// A thread that ends while holding a mutex abandons it, as a process that dies does: each thread
// keeps a list of the registrations it holds, and that list's thread-exit destructor releases
// whatever is left, so the next waiter (in this process or another) gets the mutex.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/LxMutex.h"
#include "support/MutexName.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr off_t kHoldByte = 0;
constexpr off_t kUsersByte = 1;
constexpr off_t kGuardByte = 2;
// The guard is held only for a few system calls; waiting longer means something is wrong.
constexpr auto kGuardWait = std::chrono::seconds(5);

enum class Wait { Got, TimedOut, Failed };

bool SetRange(int fd, short type, off_t start, int cmd) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    return fcntl(fd, cmd, &fl) == 0;
}

// Polls for an OFD lock until the deadline; a waiting F_OFD_SETLKW could not be bounded.
Wait LockRange(int fd, short type, off_t start, Clock::time_point deadline) {
    auto pause = std::chrono::milliseconds(1);
    while (!SetRange(fd, type, start, F_OFD_SETLK)) {
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            return Wait::Failed;
        }
        const auto now = Clock::now();
        if (now >= deadline) {
            return Wait::TimedOut;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    return Wait::Got;
}

void UnlockRange(int fd, off_t start) {
    SetRange(fd, F_UNLCK, start, F_OFD_SETLK);
}

// True when another open file description has a lock on the byte.
bool RangeInUse(int fd, off_t start) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = 1;
    return fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
}

// Opens (making it if needed) the private folder, or -1 when it is missing or not safe.
int OpenFolder() {
    std::string parent = "/tmp";
    std::string leaf = "cirrolift-" + std::to_string(geteuid());
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        parent = runtime;
        leaf = "cirrolift-mutex";
    }
    const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) {
        return -1;
    }
    mkdirat(parentFd, leaf.c_str(), 0700);
    const int fd = openat(parentFd, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(parentFd);
    struct stat st {};
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
                    (st.st_mode & 077) != 0)) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string FileNameFor(const std::string& name) {
    std::string out = "m-";
    for (const char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '_' || c == '-') {
            out += ch;
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    if (out.size() > 200) {  // keep within NAME_MAX: a prefix plus a hash of the whole name
        out = out.substr(0, 180) + MutexNameHashTail(name);
    }
    return out + ".lock";
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// One process's registration of one name: the lock file and which thread holds it.
struct NamedLock {
    std::string name;
    pid_t pid = getpid();
    int dirFd = -1;
    int fd = -1;  // -1 for an unnamed mutex, which only this process can see
    std::string file;

    std::mutex state;
    std::condition_variable released;
    bool held = false;  // by `owner`; count 0 while it still waits for the file lock
    std::thread::id owner;
    unsigned count = 0;

    // Opens and registers; false when the name cannot be backed. `isNew` tells whether no
    // other registration (of any process) existed.
    bool Register(bool& isNew);
    // Drops the hold of `thread`, however deep, when that thread still has it; called with
    // `state` locked.
    void ReleaseHeldBy(std::thread::id thread);
    ~NamedLock();
};

void NamedLock::ReleaseHeldBy(std::thread::id thread) {
    if (!held || owner != thread || count == 0) {
        return;
    }
    if (fd >= 0) {
        UnlockRange(fd, kHoldByte);
    }
    held = false;
    count = 0;
    released.notify_all();
}

// The registrations the calling thread holds. Its destructor runs when the thread ends and
// abandons what is still held; weak references, so a registration's lifetime stays its objects'.
class HeldByThread {
public:
    void Add(const std::shared_ptr<NamedLock>& lock) { m_locks.push_back(lock); }
    // Forgets `lock`, and registrations that are gone.
    void Remove(const NamedLock* lock) {
        m_locks.erase(std::remove_if(m_locks.begin(), m_locks.end(),
                                     [lock](const std::weak_ptr<NamedLock>& weak) {
                                         const auto shared = weak.lock();
                                         return !shared || shared.get() == lock;
                                     }),
                      m_locks.end());
    }
    ~HeldByThread() {
        const auto me = std::this_thread::get_id();
        for (const auto& weak : m_locks) {
            // A copy left by fork(): its locks are the parent's, which the child must not drop.
            if (auto lock = weak.lock(); lock && lock->pid == getpid()) {
                std::lock_guard<std::mutex> guard(lock->state);
                lock->ReleaseHeldBy(me);
            }
        }
    }

private:
    std::vector<std::weak_ptr<NamedLock>> m_locks;
};

thread_local HeldByThread t_held;

bool NamedLock::Register(bool& isNew) {
    dirFd = OpenFolder();
    if (dirFd < 0) {
        return false;
    }
    file = FileNameFor(name);
    for (int attempt = 0; attempt < 100; ++attempt) {
        fd = openat(dirFd, file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        struct stat mine {};
        if (fd < 0 || fstat(fd, &mine) != 0 || !S_ISREG(mine.st_mode) || mine.st_uid != geteuid() ||
            LockRange(fd, F_WRLCK, kGuardByte, Clock::now() + kGuardWait) != Wait::Got) {
            break;
        }
        struct stat atPath {};
        if (fstatat(dirFd, file.c_str(), &atPath, AT_SYMLINK_NOFOLLOW) != 0 ||
            !SameFile(mine, atPath)) {
            close(fd);  // the last user removed it meanwhile: meet on the new file
            fd = -1;
            continue;
        }
        isNew = !RangeInUse(fd, kUsersByte);
        const bool registered = SetRange(fd, F_RDLCK, kUsersByte, F_OFD_SETLK);
        UnlockRange(fd, kGuardByte);
        if (registered) {
            return true;
        }
        break;
    }
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
    return false;
}

NamedLock::~NamedLock() {
    if (pid != getpid()) {  // a copy left by fork(): its locks are the parent's
        fd = -1;
    }
    if (fd >= 0 && LockRange(fd, F_WRLCK, kGuardByte, Clock::now() + kGuardWait) == Wait::Got) {
        UnlockRange(fd, kUsersByte);
        struct stat mine {};
        struct stat atPath {};
        if (!RangeInUse(fd, kUsersByte) && fstat(fd, &mine) == 0 &&
            fstatat(dirFd, file.c_str(), &atPath, AT_SYMLINK_NOFOLLOW) == 0 &&
            SameFile(mine, atPath)) {
            unlinkat(dirFd, file.c_str(), 0);  // last user: nobody can be mid-open (guard)
        }
    }
    if (fd >= 0) {
        close(fd);  // drops every lock this registration still has
    }
    if (dirFd >= 0) {
        close(dirFd);
    }
}

std::mutex g_tableLock;
std::map<std::string, std::weak_ptr<NamedLock>> g_table;

// The process's registration of `name`, shared with other live objects of that name. A
// registration inherited through fork() belongs to the parent and is not reused.
std::shared_ptr<NamedLock> Acquire(const char* name, bool& isNew) {
    isNew = false;
    auto fresh = std::make_shared<NamedLock>();
    if (name == nullptr || name[0] == '\0') {
        isNew = true;  // an unnamed mutex is always a new one
        return fresh;
    }
    std::lock_guard<std::mutex> guard(g_tableLock);
    for (auto it = g_table.begin(); it != g_table.end();) {
        it = it->second.expired() ? g_table.erase(it) : std::next(it);
    }
    auto found = g_table.find(name);
    if (found != g_table.end()) {
        if (auto shared = found->second.lock(); shared && shared->pid == getpid()) {
            return shared;
        }
    }
    fresh->name = name;
    if (!fresh->Register(isNew)) {
        isNew = false;
        return nullptr;
    }
    g_table[name] = fresh;
    return fresh;
}

}  // namespace

struct CLxMutex::Handle {
    std::shared_ptr<NamedLock> lock;
};

CLxMutex::CLxMutex(const char* name, uint32_t waitMs) : m_nWaitMs(waitMs) {
    bool isNew = false;
    if (auto lock = Acquire(name, isNew)) {
        m_hMutex = std::make_unique<Handle>();
        m_hMutex->lock = std::move(lock);
        m_bNew = isNew;
    }
}

CLxMutex::~CLxMutex() {
    if (m_hMutex) {
        Unlock();  // in case this thread still holds it
        m_hMutex.reset();
    }
}

bool CLxMutex::Lock() {
    if (!m_hMutex || m_hMutex->lock->pid != getpid()) {
        return false;  // inert, or inherited through fork(): the parent's locks are not ours
    }
    NamedLock& s = *m_hMutex->lock;
    const auto me = std::this_thread::get_id();
    const auto deadline = Clock::now() + std::chrono::milliseconds(m_nWaitMs);
    std::unique_lock<std::mutex> guard(s.state);
    if (s.held && s.owner == me) {
        ++s.count;
        return true;
    }
    if (!s.released.wait_until(guard, deadline, [&] { return !s.held; })) {
        return true;  // waited long enough: go on without it
    }
    s.held = true;  // claimed for this thread while it waits on other processes
    s.owner = me;
    s.count = 0;
    guard.unlock();
    const Wait outcome = s.fd < 0 ? Wait::Got : LockRange(s.fd, F_WRLCK, kHoldByte, deadline);
    guard.lock();
    if (outcome == Wait::Got) {
        s.count = 1;
        t_held.Add(m_hMutex->lock);
        return true;
    }
    s.held = false;
    s.released.notify_all();
    return outcome == Wait::TimedOut;
}

void CLxMutex::Unlock() {
    if (!m_hMutex || m_hMutex->lock->pid != getpid()) {
        return;
    }
    NamedLock& s = *m_hMutex->lock;
    std::lock_guard<std::mutex> guard(s.state);
    if (!s.held || s.owner != std::this_thread::get_id() || s.count == 0) {
        return;  // not the holder: nothing to release
    }
    if (s.count == 1) {
        s.ReleaseHeldBy(s.owner);
        t_held.Remove(&s);
    } else {
        --s.count;
    }
}

bool CLxMutex::IsNew() {
    return m_bNew;
}

bool CLxMutex::IsHeldByCurrentThread() const {
    if (!m_hMutex) {
        return false;
    }
    NamedLock& s = *m_hMutex->lock;
    std::lock_guard<std::mutex> guard(s.state);
    return s.held && s.count > 0 && s.owner == std::this_thread::get_id();
}
