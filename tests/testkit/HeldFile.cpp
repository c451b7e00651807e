/*
 * Uses a fanotify permission group to stop processes inside their open of one file until a test
 * lets them go. The constructor makes the group and marks the file, WaitForOpener reads events and
 * keeps their descriptors in m_held, and Release answers them and closes the group. After Release
 * m_group is -1, so a later wait returns -1 at once and a second Release does nothing.
 */
#include "testkit/HeldFile.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

HeldFile::HeldFile(const std::string& path) {
    // The content class is the one whose events wait for an answer.
    m_group = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
    if (m_group < 0) {
        throw std::runtime_error(std::string("fanotify: ") + std::strerror(errno));
    }
    if (::fanotify_mark(m_group, FAN_MARK_ADD, FAN_OPEN_PERM, AT_FDCWD, path.c_str()) != 0) {
        // Saved first, since close may change errno. The destructor does not run when a
        // constructor throws, so the group is closed here.
        const int error = errno;
        ::close(m_group);
        throw std::runtime_error("cannot hold " + path + ": " + std::strerror(error));
    }
}

HeldFile::~HeldFile() {
    Release();
}

pid_t HeldFile::WaitForOpener(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_group >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return -1;
        }
        pollfd ready{m_group, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the deadline check.
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        alignas(fanotify_event_metadata) char buffer[4096];
        ssize_t got = ::read(m_group, buffer, sizeof buffer);
        pid_t opener = -1;
        // One read can bring several opens: all are held, but only the first one's process id is
        // returned.
        for (auto* event = reinterpret_cast<fanotify_event_metadata*>(buffer);
             FAN_EVENT_OK(event, got); event = FAN_EVENT_NEXT(event, got)) {
            if (event->fd < 0) {
                continue;  // an overflow: nothing waits on it
            }
            m_held.push_back(event->fd);  // answered on release
            if (opener < 0) {
                opener = event->pid;
            }
        }
        if (opener >= 0) {
            return opener;
        }
    }
    return -1;
}

void HeldFile::Release() {
    // The answer names the open by its event's descriptor, so it is written before that descriptor
    // is closed.
    for (const int held : m_held) {
        const fanotify_response allow{held, FAN_ALLOW};
        (void)!::write(m_group, &allow, sizeof allow);
        ::close(held);
    }
    m_held.clear();
    if (m_group >= 0) {
        ::close(m_group);  // the system lets any open not yet read go on too
        m_group = -1;
    }
}
