#include "cli/CancelOnSignal.h"

#include <signal.h>
#include <unistd.h>

#include "cli/CliExitCodes.h"

namespace {

// Only what a signal handler may touch: lock-free atomics and plain values set before use.
std::atomic<std::atomic<bool>*> g_runFlag{nullptr};

struct sigaction g_oldInt {};
struct sigaction g_oldTerm {};

void OnSignal(int) {
    std::atomic<bool>* run = g_runFlag.load();
    if (run != nullptr && !run->load()) {
        run->store(true);
        return;
    }
    // A password prompt's echo is back already: the console's own handler ran before this one.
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
