#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "support/Console.h"

namespace {

// Only what a signal handler may touch: lock-free atomics, and plain values set before the
// handler is installed.
termios g_saved{};
termios g_quiet{};
std::atomic<bool> g_echoOff{false};  // the terminal is as g_quiet has it
std::atomic<bool> g_prompting{false};
struct sigaction g_oldInt {};
struct sigaction g_oldTerm {};
bool g_hookedInt = false;
bool g_hookedTerm = false;

void PutEchoBack() {
    if (g_echoOff.exchange(false)) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
    }
}

// What the program did with the signal before the prompt: a handler of its own runs; the default
// ends the program as it would have.
void PassOn(int signal, const struct sigaction& old) {
    if (old.sa_handler == SIG_DFL) {
        ::sigaction(signal, &old, nullptr);
        ::raise(signal);  // blocked while this handler runs; delivered as it returns
        return;
    }
    if ((old.sa_flags & SA_SIGINFO) != 0) {
        old.sa_sigaction(signal, nullptr, nullptr);
    } else if (old.sa_handler != SIG_IGN) {
        old.sa_handler(signal);
    }
    // The program goes on (its handler returned), so does the prompt: echo off again.
    if (g_prompting.load() && ::tcsetattr(STDIN_FILENO, TCSANOW, &g_quiet) == 0) {
        g_echoOff.store(true);
    }
}

void OnSignal(int signal) {
    const int savedErrno = errno;
    if (g_echoOff.load()) {
        PutEchoBack();
        // The typed "^C" stays on the prompt's line; what follows starts on a line of its own.
        static const char kNewLine = '\n';
        (void)!::write(STDERR_FILENO, &kNewLine, 1);
    }
    PassOn(signal, signal == SIGINT ? g_oldInt : g_oldTerm);
    errno = savedErrno;
}

// Installs the handler for a signal the program does not ignore; true when it did.
bool Hook(int signal, struct sigaction& old) {
    ::sigaction(signal, nullptr, &old);
    if (old.sa_handler == SIG_IGN) {
        return false;
    }
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    return ::sigaction(signal, &action, &old) == 0;
}

}  // namespace

bool WaitForConsoleInput(std::chrono::milliseconds limit) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    const int ready = ::poll(&input, 1, static_cast<int>(limit.count()));
    return ready > 0 || (ready < 0 && errno != EINTR);
}

bool IsConsoleInput() {
    return ::isatty(STDIN_FILENO) == 1;
}

bool IsConsoleOutput(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

CConsoleEchoOff::CConsoleEchoOff() {
    if (!IsConsoleInput() || ::tcgetattr(STDIN_FILENO, &g_saved) != 0) {
        return;
    }
    g_quiet = g_saved;
    g_quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // The handlers go in first, so that no moment leaves echo off for good.
    g_prompting.store(true);
    g_hookedInt = Hook(SIGINT, g_oldInt);
    g_hookedTerm = Hook(SIGTERM, g_oldTerm);
    g_echoOff.store(true);
    if (::tcsetattr(STDIN_FILENO, TCSANOW, &g_quiet) != 0) {
        g_echoOff.store(false);
    }
}

CConsoleEchoOff::~CConsoleEchoOff() {
    g_prompting.store(false);
    PutEchoBack();
    if (g_hookedInt) {
        ::sigaction(SIGINT, &g_oldInt, nullptr);
    }
    if (g_hookedTerm) {
        ::sigaction(SIGTERM, &g_oldTerm, nullptr);
    }
    g_hookedInt = g_hookedTerm = false;
}
