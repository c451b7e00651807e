#include <signal.h>
#include <unistd.h>

#include "support/Interrupt.h"
#include "support/UnfinishedFiles.h"

namespace {

// Only what a signal handler may touch: lock-free atomics and plain values set before use.
std::atomic<std::atomic<bool>*> g_runFlag{nullptr};
std::atomic<std::atomic<bool>*> g_abortFlag{nullptr};
int g_exitStatus = 1;

struct sigaction g_oldInt {};
struct sigaction g_oldTerm {};

void OnSignal(int) {
    std::atomic<bool>* run = g_runFlag.load();
    if (run != nullptr && !run->exchange(true)) {
        return;
    }
    std::atomic<bool>* abort = g_abortFlag.load();
    if (run != nullptr && abort != nullptr && !abort->exchange(true)) {
        return;
    }
    // Ended here, no file being written reaches its place; none stays under its temporary name.
    RemoveUnfinishedFiles();
    ::_exit(g_exitStatus);
}

}  // namespace

CInterruptCatcher::CInterruptCatcher(int exitStatus) {
    g_exitStatus = exitStatus;
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &g_oldInt);
    ::sigaction(SIGTERM, &action, &g_oldTerm);
}

CInterruptCatcher::~CInterruptCatcher() {
    g_runFlag.store(nullptr);
    g_abortFlag.store(nullptr);
    ::sigaction(SIGINT, &g_oldInt, nullptr);
    ::sigaction(SIGTERM, &g_oldTerm, nullptr);
}

void CInterruptCatcher::SetRunFlag(std::atomic<bool>* cancel) {
    g_runFlag.store(cancel);
}

void CInterruptCatcher::SetAbortFlag(std::atomic<bool>* abort) {
    g_abortFlag.store(abort);
}
