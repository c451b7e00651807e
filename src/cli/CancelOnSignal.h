#pragma once

#include <atomic>

#include "support/Interrupt.h"

// Ctrl-C for cirrolift-upload. While an object of this class lives, the first SIGINT or SIGTERM
// sets the run's cancel flag (the run then ends as cancelled, with its summary, once the
// registrations on their way are answered); a second one sets its abort flag (those are cut, and
// the run ends at once, report and all); one more, or the first while no run is on, ends the
// program at once with the "cancelled" status (a
// password prompt's echo is put back first, by the prompt's CConsoleEchoOff). Ctrl-C, Ctrl-Break
// and closing the console do the same on Windows.
class CancelOnSignal {
public:
    CancelOnSignal();
    CancelOnSignal(const CancelOnSignal&) = delete;
    CancelOnSignal& operator=(const CancelOnSignal&) = delete;

    // The flag the first signal sets; null while no run is on.
    void SetRunFlag(std::atomic<bool>* cancel);
    void SetAbortFlag(std::atomic<bool>* abort);

private:
    CInterruptCatcher m_catcher;
};
