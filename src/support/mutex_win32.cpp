// Win32 backend of CLxMutex: a named system mutex, recursive for its owning thread and
// "abandoned" (acquired by the next waiter) when its holder ends without releasing it.
#include <windows.h>

#include <atomic>

#include "support/LxMutex.h"

struct CLxMutex::Handle {
    HANDLE mutex = nullptr;
    std::atomic<DWORD> owner{0};  // thread that holds it through this object, for the query
    std::atomic<unsigned> depth{0};
};

CLxMutex::CLxMutex(const char* name, uint32_t waitMs) : m_nWaitMs(waitMs) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name);
    if (mutex == nullptr) {
        return;
    }
    m_bNew = GetLastError() != ERROR_ALREADY_EXISTS;
    m_hMutex = std::make_unique<Handle>();
    m_hMutex->mutex = mutex;
}

CLxMutex::~CLxMutex() {
    if (m_hMutex) {
        ReleaseMutex(m_hMutex->mutex);  // in case this thread still holds it
        CloseHandle(m_hMutex->mutex);
        m_hMutex.reset();
    }
}

bool CLxMutex::Lock() {
    if (!m_hMutex) {
        return false;
    }
    const DWORD rc = WaitForSingleObject(m_hMutex->mutex, m_nWaitMs);
    if (rc == WAIT_FAILED) {
        return false;
    }
    if (rc == WAIT_OBJECT_0 || rc == WAIT_ABANDONED) {
        m_hMutex->owner = GetCurrentThreadId();
        ++m_hMutex->depth;
    }
    return true;  // acquired, or the wait ran out and the caller goes on without it
}

void CLxMutex::Unlock() {
    if (!m_hMutex) {
        return;
    }
    if (ReleaseMutex(m_hMutex->mutex) && m_hMutex->owner == GetCurrentThreadId() &&
        --m_hMutex->depth == 0) {
        m_hMutex->owner = 0;
    }
}

bool CLxMutex::IsNew() {
    return m_bNew;
}

bool CLxMutex::IsHeldByCurrentThread() const {
    return m_hMutex && m_hMutex->depth > 0 && m_hMutex->owner == GetCurrentThreadId();
}
