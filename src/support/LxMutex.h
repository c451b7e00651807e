#pragma once

#include <cstdint>
#include <memory>

// The longest Lock() waits; after it the caller goes on without the mutex.
inline constexpr uint32_t kLxMutexDefaultWaitMs = 600000;

// A named mutex shared by every process of the user that uses the same name. Recursive within
// the holding thread; a holder that dies without releasing counts as released. When the mutex
// cannot be made the object is inert: Lock() answers false and nothing is protected.
class CLxMutex {
public:
    explicit CLxMutex(const char* name, uint32_t waitMs = kLxMutexDefaultWaitMs);
    virtual ~CLxMutex();
    CLxMutex(const CLxMutex&) = delete;
    CLxMutex& operator=(const CLxMutex&) = delete;

    // True when the caller may go on: it holds the mutex, or the wait ran out.
    virtual bool Lock();
    virtual void Unlock();
    virtual bool IsNew();

    // True when the calling thread holds the named mutex. Lock() answers true also when its
    // wait ran out; this tells the two apart.
    bool IsHeldByCurrentThread() const;

    struct Handle;  // the backend's named mutex

private:
    std::unique_ptr<Handle> m_hMutex;  // null when creating or opening failed
    bool m_bNew = false;
    uint32_t m_nWaitMs;
};

// Holds a CLxMutex for the length of a scope.
class CLxMutexLocker {
public:
    explicit CLxMutexLocker(CLxMutex& mutex) : m_pMutex(mutex.Lock() ? &mutex : nullptr) {}
    virtual ~CLxMutexLocker() {
        if (m_pMutex) {
            m_pMutex->Unlock();
        }
    }
    CLxMutexLocker(const CLxMutexLocker&) = delete;
    CLxMutexLocker& operator=(const CLxMutexLocker&) = delete;

private:
    CLxMutex* m_pMutex;
};
