#include "cli/CancelOnSignal.h"

#include "cli/CliExitCodes.h"

CancelOnSignal::CancelOnSignal() : m_catcher(kExitCancelled) {
    TakeBack();
}

void CancelOnSignal::HandTo(std::atomic<bool>& cancel, std::atomic<bool>& abort) {
    // The run's flags first, then what came before: no signal falls between the two.
    m_catcher.SetRunFlag(&cancel);
    m_catcher.SetAbortFlag(&abort);
    if (Interrupted()) {
        cancel.store(true);
    }
    if (m_abort.load()) {
        abort.store(true);
    }
}

void CancelOnSignal::TakeBack() {
    m_catcher.SetRunFlag(&m_gathering.bStop);
    m_catcher.SetAbortFlag(&m_abort);
}
