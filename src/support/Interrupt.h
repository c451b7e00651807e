#pragma once

#include <atomic>

// Ctrl-C and requests to end a terminal program's run: SIGINT and SIGTERM on POSIX; Ctrl-C,
// Ctrl-Break and closing the console on Windows. While an object of this class lives, the first
// Ctrl-C or SIGTERM sets the run flag (the run then ends as the program decides), the second the
// abort flag (the run then ends at once, still in the program's own way); one more, one while no
// flag is left to set, or closing the console ends the program at once with the given exit
// status. A password prompt's echo is back before that: its handler runs first on both systems.
// One object at a time.
class CInterruptCatcher {
public:
    explicit CInterruptCatcher(int exitStatus);
    ~CInterruptCatcher();
    CInterruptCatcher(const CInterruptCatcher&) = delete;
    CInterruptCatcher& operator=(const CInterruptCatcher&) = delete;

    // The flag the first interrupt sets; null while no run is on.
    void SetRunFlag(std::atomic<bool>* cancel);
    // The flag the second interrupt sets; null for none (the second then ends the program).
    void SetAbortFlag(std::atomic<bool>* abort);
};
