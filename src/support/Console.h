#pragma once

// The terminal a person types a password into, one backend per platform.

#include <chrono>
#include <cstdio>

// True when standard input is a terminal (a console on Windows): a person types there.
bool IsConsoleInput();

// Waits up to `limit` for something to read on standard input; true when there is (or its end
// came), false when the time passed first or a signal came. A line typed at a terminal arrives
// whole, so a prompt may wait here in short slices, looking at its cancel flag between them, and
// then read the line.
bool WaitForConsoleInput(std::chrono::milliseconds limit);

// True when the stream writes to a terminal (a console on Windows, not the NUL device or a
// pipe), where a line may be redrawn in place.
bool IsConsoleOutput(std::FILE* stream);

// Echo off on standard input's terminal for the object's lifetime, for a password prompt. Echo
// comes back however the prompt ends: when the object goes, and when Ctrl-C or a request to end
// (SIGINT or SIGTERM; Ctrl-C, Ctrl-Break or closing the console on Windows) interrupts it;
// the signal then takes its usual course, through any handler the program had installed before.
// Does nothing when standard input is not a terminal. One object at a time.
class CConsoleEchoOff {
public:
    CConsoleEchoOff();
    ~CConsoleEchoOff();
    CConsoleEchoOff(const CConsoleEchoOff&) = delete;
    CConsoleEchoOff& operator=(const CConsoleEchoOff&) = delete;
};
