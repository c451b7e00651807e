#pragma once

#include <cstdint>
#include <string>

// A file that holds what only its user may read (access codes, patient file names): made new,
// readable and writable by its user alone (mode 0600), under a temporary name beside its place,
// exclusively and without following a link, so that nobody can slip a link or a file of their
// own in where it is written. Commit then puts it in its place in one step, replacing what was
// there (a link itself, never the file it leads to). One backend per platform.
//
//   Log:    Create(path); Commit(); Write(...)...   the file is in place from the start
//   Report: Create(path); Write(...)...; Commit()   the place holds the old file or the whole
//                                                   new one, never a part
//
// A file that was never committed is removed when the object goes. Errors come back as the
// system's own text.
class CPrivateFile {
public:
    CPrivateFile() = default;
    ~CPrivateFile();
    CPrivateFile(const CPrivateFile&) = delete;
    CPrivateFile& operator=(const CPrivateFile&) = delete;

    bool Create(const std::string& path);
    bool Write(const std::string& bytes);
    bool Commit();

    bool IsOpen() const { return m_native != -1; }
    const std::string& GetErrorText() const { return m_strErrorText; }

private:
    void Close();

    std::string m_strPath;
    std::string m_strTempPath;
    std::intptr_t m_native = -1;  // a file descriptor on POSIX, a HANDLE on Windows
    bool m_bCommitted = false;
    int m_nUnfinishedSlot = -1;  // POSIX: where a signal that ends the program finds it
    std::string m_strErrorText;
};

// Writes bytes to path as a whole through a CPrivateFile: a reader sees the old file or the new
// one, never a half. False with the system's reason in error; nothing is left behind then.
bool WritePrivateFile(const std::string& path, const std::string& bytes, std::string& error);
