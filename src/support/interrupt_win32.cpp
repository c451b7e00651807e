#include <windows.h>

#include <cstdlib>

#include "support/Interrupt.h"

namespace {

std::atomic<std::atomic<bool>*> g_runFlag{nullptr};
std::atomic<std::atomic<bool>*> g_abortFlag{nullptr};
std::atomic<int> g_exitStatus{1};

// Runs on a thread of its own that the system starts for each console event. A closing console
// gives the program a few seconds at most, so it ends at once, as it does on a second Ctrl-C.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    std::atomic<bool>* run = g_runFlag.load();
    const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
    if (interrupt && run != nullptr && !run->exchange(true)) {
        return TRUE;
    }
    std::atomic<bool>* abort = g_abortFlag.load();
    if (interrupt && run != nullptr && abort != nullptr && !abort->exchange(true)) {
        return TRUE;
    }
    std::_Exit(g_exitStatus.load());
}

}  // namespace

CInterruptCatcher::CInterruptCatcher(int exitStatus) {
    g_exitStatus.store(exitStatus);
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

CInterruptCatcher::~CInterruptCatcher() {
    g_runFlag.store(nullptr);
    g_abortFlag.store(nullptr);
    SetConsoleCtrlHandler(&OnConsoleEvent, FALSE);
}

void CInterruptCatcher::SetRunFlag(std::atomic<bool>* cancel) {
    g_runFlag.store(cancel);
}

void CInterruptCatcher::SetAbortFlag(std::atomic<bool>* abort) {
    g_abortFlag.store(abort);
}
