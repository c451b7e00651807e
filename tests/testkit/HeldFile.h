#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// A file whose every open is held by the system until Release: the opening thread waits inside
// its open call, whatever flags it gives (a non-blocking open too), so that a test can catch a
// program at a known file and act while it stands there. Linux's fanotify permission events,
// which need root, as CI runs; the constructor throws when they cannot be had. The file must
// exist, and only opens made after the constructor are held.
class HeldFile {
public:
    explicit HeldFile(const std::string& path);
    ~HeldFile();  // releases
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    // Waits until a process opens the file, and holds that open: the process's id, or -1 when
    // the limit passes first.
    pid_t WaitForOpener(std::chrono::seconds limit);
    // Lets the opens held so far go on, and holds no more.
    void Release();

private:
    int m_group = -1;         // the fanotify group; -1 once released
    std::vector<int> m_held;  // the opens waiting for an answer: the file each event gave
};
