#include "cli/CancelOnSignal.h"

#include "cli/CliExitCodes.h"

CancelOnSignal::CancelOnSignal() : m_catcher(kExitCancelled) {}

void CancelOnSignal::SetRunFlag(std::atomic<bool>* cancel) {
    m_catcher.SetRunFlag(cancel);
}

void CancelOnSignal::SetAbortFlag(std::atomic<bool>* abort) {
    m_catcher.SetAbortFlag(abort);
}
