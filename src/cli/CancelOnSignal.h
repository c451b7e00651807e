#pragma once

#include <atomic>

// Ctrl-C for cirrolift-upload. While an object of this class lives, the first SIGINT or SIGTERM
// sets the run's cancel flag (the run then ends as cancelled, with its summary); a second one,
// or the first while no run is on, puts the terminal back as it was found and ends the program
// at once with the "cancelled" status.
class CancelOnSignal {
public:
    CancelOnSignal();
    ~CancelOnSignal();
    CancelOnSignal(const CancelOnSignal&) = delete;
    CancelOnSignal& operator=(const CancelOnSignal&) = delete;

    // The flag the first signal sets; null while no run is on.
    void SetRunFlag(std::atomic<bool>* cancel);
};

// The terminal settings to put back should the program be ended by a signal (the password
// prompt turns echo off); both are safe to call at any time, also with no handler installed.
void RememberTerminalForSignals(int fd, const void* savedTermios);
void ForgetTerminalForSignals();
