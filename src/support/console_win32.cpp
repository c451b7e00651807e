#include <io.h>
#include <windows.h>

#include <atomic>

#include "support/Console.h"

namespace {

HANDLE g_input = INVALID_HANDLE_VALUE;
DWORD g_savedMode = 0;
std::atomic<bool> g_echoOff{false};

void PutEchoBack() {
    if (g_echoOff.exchange(false)) {
        SetConsoleMode(g_input, g_savedMode);
    }
}

// Runs on a thread of its own when Ctrl-C, Ctrl-Break or closing the console ends the program:
// echo comes back, and the next handler (in the end the system's, which ends the process) runs.
BOOL WINAPI OnConsoleEvent(DWORD) {
    PutEchoBack();
    return FALSE;
}

}  // namespace

bool WaitForConsoleInput(std::chrono::milliseconds limit) {
    return WaitForSingleObject(GetStdHandle(STD_INPUT_HANDLE), static_cast<DWORD>(limit.count())) !=
           WAIT_TIMEOUT;
}

bool IsConsoleInput() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool IsConsoleOutput(std::FILE* stream) {
    // _isatty also holds for the NUL device; only a console has a console mode.
    const int fd = _fileno(stream);
    if (fd < 0 || !_isatty(fd)) {
        return false;
    }
    DWORD mode = 0;
    return GetConsoleMode(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), &mode) != 0;
}

CConsoleEchoOff::CConsoleEchoOff() {
    g_input = GetStdHandle(STD_INPUT_HANDLE);
    if (!GetConsoleMode(g_input, &g_savedMode)) {
        return;
    }
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
    g_echoOff.store(true);
    if (!SetConsoleMode(g_input, g_savedMode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT))) {
        g_echoOff.store(false);
    }
}

CConsoleEchoOff::~CConsoleEchoOff() {
    PutEchoBack();
    SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
}
