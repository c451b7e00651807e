/*
 * Starts the running executable again through CreateProcessW, passing role and argument in
 * environment variables the child inherits, and keeps the process handle until Wait closes it.
 */
#include <windows.h>

#include <vector>

#include "support/Win32Text.h"
#include "testkit/SelfChild.h"

namespace {

constexpr UINT kKilledStatus = 0xDEAD;

}  // namespace

struct SelfChild::Process {
    HANDLE handle = nullptr;
    bool killed = false;
};

SelfChild::SelfChild(const std::string& role, const std::string& argument)
    : m_process(new Process) {
    std::vector<wchar_t> self(32768);
    GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // Quoted so that a path with spaces stays one argument; CreateProcessW also needs this buffer
    // to be writable.
    std::wstring command = L"\"" + std::wstring(self.data()) + L"\"";
    // The child inherits this process's environment, with its role set only while starting it.
    SetEnvironmentVariableW(L"CIRROLIFT_TEST_CHILD_ROLE", WideFromUtf8(role).c_str());
    SetEnvironmentVariableW(L"CIRROLIFT_TEST_CHILD_ARGUMENT", WideFromUtf8(argument).c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    if (CreateProcessW(self.data(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &info)) {
        CloseHandle(info.hThread);
        m_process->handle = info.hProcess;
    }
    // Left set, these would make RunningAsSelfChild true in the parent as well.
    SetEnvironmentVariableW(L"CIRROLIFT_TEST_CHILD_ROLE", nullptr);
    SetEnvironmentVariableW(L"CIRROLIFT_TEST_CHILD_ARGUMENT", nullptr);
}

SelfChild::~SelfChild() {
    Kill();
    Wait();
    delete m_process;
}

bool SelfChild::Started() const {
    return m_process->handle != nullptr;
}

void SelfChild::Kill() {
    if (m_process->handle != nullptr && TerminateProcess(m_process->handle, kKilledStatus)) {
        m_process->killed = true;
    }
}

int SelfChild::Wait() {
    HANDLE handle = m_process->handle;
    if (handle == nullptr) {
        return -1;
    }
    // Given up before the wait, so a second Wait, such as the destructor's, returns -1 and the
    // handle is closed once.
    m_process->handle = nullptr;
    DWORD status = 0;
    const bool ended = WaitForSingleObject(handle, INFINITE) == WAIT_OBJECT_0 &&
                       GetExitCodeProcess(handle, &status);
    CloseHandle(handle);
    // Both conditions must hold to report a kill: status 0xDEAD after a successful Kill gives -1,
    // while any other status, or 0xDEAD without a Kill, is returned as it is.
    return ended && !(m_process->killed && status == kKilledStatus) ? static_cast<int>(status) : -1;
}
