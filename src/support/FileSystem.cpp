/*
 * Gives an open file a single owner: moving it leaves -1 in the source, so two objects never close
 * the same number. It also splits the last name off a path.
 */
#include "support/FileSystem.h"

// What both backends share: an open file is a number that is -1 when closed.

CReadFile::~CReadFile() {
    Close();
}

CReadFile::CReadFile(CReadFile&& other) noexcept
    : m_native(std::exchange(other.m_native, -1)),
      m_strErrorText(std::move(other.m_strErrorText)) {}

CReadFile& CReadFile::operator=(CReadFile&& other) noexcept {
    if (this != &other) {
        // The file held so far is closed first, or its number would be lost.
        Close();
        m_native = std::exchange(other.m_native, -1);
        m_strErrorText = std::move(other.m_strErrorText);
    }
    return *this;
}

bool CReadFile::IsOpen() const {
    return m_native != -1;
}

std::string LastPathPart(const std::string& path) {
    size_t start = path.size();
    while (start > 0 && !IsPathSeparator(path[start - 1])) {
        --start;
    }
    return path.substr(start);
}
