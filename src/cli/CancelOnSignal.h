#pragma once

#include <atomic>

#include "scan/FolderScan.h"
#include "support/Interrupt.h"

// Ctrl-C for cirrolift-upload, from the program's first moment to its last. The first SIGINT or
// SIGTERM asks the program to stop: before a run, at its next step (a prompt returns, the login
// request ends, the folder scan stops at its next file), writing its report as cancelled; during a
// run, through the run's cancel flag (the run then ends as cancelled, with its summary, once the
// registrations on their way are answered). The second sets the abort flag: those registrations are
// cut and the run ends at once, report and all. One more ends the program at once with the
// "cancelled" status, after removing any file it was writing (a password prompt's echo is put back
// first, by the prompt's CConsoleEchoOff). Ctrl-C, Ctrl-Break and closing the console do the same
// on Windows. One object, made before anything else runs.
class CancelOnSignal {
public:
    CancelOnSignal();
    CancelOnSignal(const CancelOnSignal&) = delete;
    CancelOnSignal& operator=(const CancelOnSignal&) = delete;

    // Whether a signal asked the program to stop (outside a run).
    bool Interrupted() const { return m_gathering.Stopped(); }
    // The flag to hand to a request made outside a run, so that a signal ends it.
    const std::atomic<bool>* Flag() const { return &m_gathering.bStop; }
    // For the gathering of the files (the folder scan): a signal stops it as the window's Cancel
    // does.
    ScanProgress* Gathering() { return &m_gathering; }

    // While a run is on, the signals set its own flags; those that came before are passed on.
    void HandTo(std::atomic<bool>& cancel, std::atomic<bool>& abort);
    // The run is over: the signals set the program's flags again.
    void TakeBack();

private:
    // Its stop request is the program's cancel flag: a signal handler can only set a flag, and
    // the scan looks at this one between files.
    ScanProgress m_gathering;
    std::atomic<bool> m_abort{false};
    CInterruptCatcher m_catcher;
};
