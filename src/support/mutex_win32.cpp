// Win32 backend of CLxMutex: a named system mutex, recursive for its owning thread and
// "abandoned" (acquired by the next waiter) when its holder ends without releasing it.
//
// The name is UTF-8 in the program and UTF-16 for the system. '\' would select a kernel
// namespace and '%' is the escape, so both are written as %HH and every name is its own mutex.
// A name too long for the system's object names keeps a prefix and a hash of the whole name.
//
// How deep the calling thread holds the mutex through an object is kept per thread, so only
// the holder ever reads or writes its own record: no other thread can overwrite it between a
// release and the next holder's wait, and a thread that ends takes its record with it.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <map>

#include "support/LxMutex.h"
#include "support/MutexName.h"
#include "support/Win32Text.h"

namespace {

// Object names may have MAX_PATH (260) characters; a prefix of this many and the hash tail fit.
constexpr size_t kLongestName = 200;
constexpr size_t kKeptPrefix = 180;

std::wstring SystemName(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return std::wstring();
    }
    std::string escaped;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '%') {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(*p));
            escaped += hex;
        } else {
            escaped += *p;
        }
    }
    std::wstring wide = WideFromUtf8(escaped);
    if (wide.size() > kLongestName) {
        size_t keep = kKeptPrefix;
        if (wide[keep - 1] >= 0xD800 && wide[keep - 1] <= 0xDBFF) {
            --keep;  // never keep half of a surrogate pair
        }
        wide = wide.substr(0, keep) + WideFromUtf8(MutexNameHashTail(name));
    }
    return wide;
}

std::atomic<unsigned long long> g_nextId{1};

// Depth of the calling thread's hold, per object (by the object's id, never reused).
std::map<unsigned long long, unsigned>& HeldDepths() {
    thread_local std::map<unsigned long long, unsigned> depths;
    return depths;
}

}  // namespace

struct CLxMutex::Handle {
    HANDLE mutex = nullptr;
    unsigned long long id = 0;
};

CLxMutex::CLxMutex(const char* name, uint32_t waitMs) : m_nWaitMs(waitMs) {
    const std::wstring systemName = SystemName(name);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, systemName.empty() ? nullptr : systemName.c_str());
    if (mutex == nullptr) {
        return;
    }
    m_bNew = GetLastError() != ERROR_ALREADY_EXISTS;
    m_hMutex = std::make_unique<Handle>();
    m_hMutex->mutex = mutex;
    m_hMutex->id = g_nextId++;
}

CLxMutex::~CLxMutex() {
    if (m_hMutex) {
        Unlock();  // in case this thread still holds it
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
        ++HeldDepths()[m_hMutex->id];
    }
    return true;  // acquired, or the wait ran out and the caller goes on without it
}

void CLxMutex::Unlock() {
    if (!m_hMutex) {
        return;
    }
    // The record first: once released, another thread may hold the mutex.
    auto& depths = HeldDepths();
    const auto found = depths.find(m_hMutex->id);
    if (found != depths.end() && --found->second == 0) {
        depths.erase(found);
    }
    ReleaseMutex(m_hMutex->mutex);  // fails, harmlessly, when this thread does not hold it
}

bool CLxMutex::IsNew() {
    return m_bNew;
}

bool CLxMutex::IsHeldByCurrentThread() const {
    return m_hMutex && HeldDepths().count(m_hMutex->id) != 0;
}
