#include "cli/CancelOnSignal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include "cli/CliExitCodes.h"

namespace {

// Only what a signal handler may touch: lock-free atomics and plain values set before use.
std::atomic<std::atomic<bool>*> g_runFlag{nullptr};
std::atomic<int> g_terminalFd{-1};
termios g_savedTerminal{};

struct sigaction g_oldInt {};
struct sigaction g_oldTerm {};

void OnSignal(int) {
    std::atomic<bool>* run = g_runFlag.load();
    if (run != nullptr && !run->load()) {
        run->store(true);
        return;
    }
    const int fd = g_terminalFd.load();
    if (fd >= 0) {
        ::tcsetattr(fd, TCSAFLUSH, &g_savedTerminal);
        static const char kNewLine = '\n';
        (void)!::write(STDERR_FILENO, &kNewLine, 1);
    }
    ::_exit(kExitCancelled);
}

}  // namespace

CancelOnSignal::CancelOnSignal() {
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &g_oldInt);
    ::sigaction(SIGTERM, &action, &g_oldTerm);
}

CancelOnSignal::~CancelOnSignal() {
    g_runFlag.store(nullptr);
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
}

void CancelOnSignal::SetRunFlag(std::atomic<bool>* cancel) {
    g_runFlag.store(cancel);
}

void RememberTerminalForSignals(int fd, const void* savedTermios) {
    g_terminalFd.store(-1);
    g_savedTerminal = *static_cast<const termios*>(savedTermios);
    g_terminalFd.store(fd);
}

void ForgetTerminalForSignals() {
    g_terminalFd.store(-1);
}
