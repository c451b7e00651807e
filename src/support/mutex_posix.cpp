// Placeholder until the POSIX backend lands: the mutex is inert.
#include "support/LxMutex.h"

struct CLxMutex::Handle {};

CLxMutex::CLxMutex(const char*, uint32_t waitMs) : m_nWaitMs(waitMs) {}
CLxMutex::~CLxMutex() = default;
bool CLxMutex::Lock() { return m_hMutex != nullptr; }
void CLxMutex::Unlock() {}
bool CLxMutex::IsNew() { return m_bNew; }
