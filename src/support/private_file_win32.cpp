/*
 * Fills a newly created file beside the target, then moves it over the target on Commit, with the
 * open handle kept as an integer in m_native. Commit flushes through that handle, so it must come
 * before Close. An uncommitted file is deleted by the destructor.
 */
#include <windows.h>

#include <random>

#include "support/PrivateFile.h"
#include "support/Win32Text.h"

namespace {

std::string Failed(const char* what, const std::string& path) {
    return std::string(what) + " \"" + path + "\": " + SystemMessageText(GetLastError());
}

HANDLE Handle(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

}  // namespace

CPrivateFile::~CPrivateFile() {
    Close();
    if (!m_bCommitted && !m_strTempPath.empty()) {
        DeleteFileW(WideFromUtf8(m_strTempPath).c_str());
    }
}

void CPrivateFile::Close() {
    if (m_native != -1) {
        CloseHandle(Handle(m_native));
        // Marks the handle as gone, so the destructor's own call after an earlier Close does
        // nothing.
        m_native = -1;
    }
}

bool CPrivateFile::Create(const std::string& path) {
    m_strPath = path;
    // CREATE_NEW never opens what is there, a link included; the file inherits the folder's
    // access rules, which on Windows keep a user's own folders to that user. It may be renamed
    // while open, so that Commit can put it in place.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The suffix is 0 to 999999 without padding: a draw of 3000042 gives ".42".
        const std::string temp = path + "." + std::to_string(random() % 1000000);
        const HANDLE h = CreateFileW(WideFromUtf8(temp).c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            m_native = reinterpret_cast<std::intptr_t>(h);
            m_strTempPath = temp;
            return true;
        }
        // Only a taken name is worth another draw; other errors, such as a missing folder, end the
        // loop at once.
        if (GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    m_strErrorText = Failed("Cannot create a file beside", path);
    return false;
}

bool CPrivateFile::Write(const std::string& bytes) {
    const char* at = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // WriteFile takes a 32-bit length, so larger data goes in pieces of at most 1 GiB: 2.5 GiB
        // takes three full writes.
        const DWORD piece = static_cast<DWORD>(left > 1u << 30 ? 1u << 30 : left);
        DWORD written = 0;
        if (!WriteFile(Handle(m_native), at, piece, &written, nullptr) || written == 0) {
            m_strErrorText = Failed("Cannot write", m_bCommitted ? m_strPath : m_strTempPath);
            return false;
        }
        at += written;
        left -= written;
    }
    return true;
}

bool CPrivateFile::Commit() {
    // The flush comes first, and its failure skips the move, leaving the target untouched and
    // m_bCommitted false so that the destructor deletes the temporary file.
    if (!FlushFileBuffers(Handle(m_native)) ||
        !MoveFileExW(WideFromUtf8(m_strTempPath).c_str(), WideFromUtf8(m_strPath).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        m_strErrorText = Failed("Cannot put the file in place at", m_strPath);
        return false;
    }
    m_bCommitted = true;
    return true;
}
