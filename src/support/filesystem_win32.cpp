/*
 * Implements path queries, positioned file reads and folder listing on Win32, with UTF-8 strings
 * at the interface and UTF-16 towards the system. Files and folders are opened through
 * OpenExisting, and FileFromOpen turns the outcome into a CReadFile that holds either a native
 * handle or the error text. FolderNames and COpenFolder share ForEachEntry for listing, but only
 * COpenFolder also classifies entries, looking through links to their targets. CReadFile and
 * COpenFolder keep a failure as text in the object, so a caller finds out by asking, not by
 * catching. A COpenFolder that failed to open has a null m_handle, which its methods test before
 * using it.
 */
#include <windows.h>

#include <algorithm>
#include <cwchar>

#include "support/FileSystem.h"
#include "support/Win32Text.h"

namespace {

std::string ErrorText(DWORD code) {
    return SystemMessageLine(code);
}

// Sharing all three lets other programs go on writing, renaming or deleting what is open here.
// Without FILE_SHARE_WRITE, opening a file that another program already has open for writing would
// fail.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Opens a file or, with FILE_FLAG_BACKUP_SEMANTICS, a folder, following links.
HANDLE OpenExisting(const std::wstring& path, DWORD access, DWORD flags) {
    return CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, flags, nullptr);
}

// Folders open too (with backup semantics), so that Measure() tells them apart as on POSIX.
constexpr DWORD kReadFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS;

CReadFile FileFromOpen(HANDLE handle) {
    if (handle == INVALID_HANDLE_VALUE) {
        // INVALID_HANDLE_VALUE is -1 as an integer, so the -1 stored here is the same mark that
        // Close() tests. GetLastError() has to be read before another system call can replace the
        // code.
        return CReadFile(-1, ErrorText(GetLastError()));
    }
    return CReadFile(reinterpret_cast<std::intptr_t>(handle), std::string());
}

HANDLE Native(std::intptr_t native) {
    return reinterpret_cast<HANDLE>(native);
}

// "\\?\C:\x" and "\\?\UNC\server\share" as a person writes them.
std::string WithoutLongPathPrefix(std::wstring path) {
    // The UNC form is tested first because it also begins with the shorter prefix. Its prefix has
    // 8 characters and substr(7) keeps the last backslash, so "\\?\UNC\srv\x" becomes "\" +
    // "\srv\x", that is "\\srv\x".
    if (path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        path = L"\\" + path.substr(7);
    } else if (path.rfind(L"\\\\?\\", 0) == 0) {
        path = path.substr(4);
    }
    return Utf8FromWide(path.c_str(), path.size());
}

// The length of the root of an absolute path: "C:\" or "\\server\share\".
size_t RootLength(const std::string& path) {
    if (path.size() >= 3 && path[1] == ':' && IsPathSeparator(path[2])) {
        return 3;
    }
    size_t separators = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        // The counter moves only on separators, thanks to the short-circuit. In "\\srv\share\dir"
        // they stand at 0, 1, 5 and 11, so the root is 12 characters long. With fewer than four,
        // the whole path counts as root.
        if (IsPathSeparator(path[i]) && ++separators == 4) {
            return i + 1;
        }
    }
    return path.size();
}

}  // namespace

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string AbsolutePath(const std::string& path) {
    const std::wstring wide = WideFromUtf8(path.empty() ? "." : path);
    // Asked with no buffer, the call returns the size including the terminator; when it succeeds
    // it returns the length without it. For "C:\x" need is 5 and got is 4, so got >= need means
    // the result did not fit, for instance because the current folder changed between the calls.
    const DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(need, L'\0');
    const DWORD got = need == 0 ? 0 : GetFullPathNameW(wide.c_str(), need, &full[0], nullptr);
    if (got == 0 || got >= need) {
        return path;
    }
    std::string out = Utf8FromWide(full.c_str(), got);
    // Trailing separators go, but not the one that belongs to the root: "C:\x\" becomes "C:\x"
    // while "C:\" stays, since without its separator it would mean the current folder on that
    // drive.
    while (out.size() > RootLength(out) && IsPathSeparator(out.back())) {
        out.pop_back();
    }
    return out;
}

std::string ResolvedPath(const std::string& path) {
    // Access 0 is enough to ask for a handle's final path, so the file's contents need not be
    // readable. The backup flag lets folders open too.
    const HANDLE handle = OpenExisting(WideFromUtf8(path), 0, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::string();
    }
    std::wstring resolved(MAX_PATH, L'\0');
    DWORD got = GetFinalPathNameByHandleW(handle, &resolved[0], static_cast<DWORD>(resolved.size()),
                                          FILE_NAME_NORMALIZED);
    // A result at least as large as the buffer is the size needed, not a length, so the call is
    // repeated once with more room. If the path has grown again by then, the check after
    // CloseHandle returns an empty string.
    if (got >= resolved.size()) {
        resolved.resize(got + 1);
        got = GetFinalPathNameByHandleW(handle, &resolved[0], static_cast<DWORD>(resolved.size()),
                                        FILE_NAME_NORMALIZED);
    }
    CloseHandle(handle);
    if (got == 0 || got >= resolved.size()) {
        return std::string();
    }
    resolved.resize(got);
    return WithoutLongPathPrefix(resolved);
}

bool PathExists(const std::string& path) {
    // The attributes are those of the entry itself, so a link whose target is gone still exists
    // here.
    return !path.empty() &&
           GetFileAttributesW(WideFromUtf8(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A link to a folder carries the folder attribute itself, as the folder it leads to does.
bool IsFolder(const std::string& path) {
    const DWORD attributes =
        path.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(WideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathSize(const std::string& path, std::uint64_t& size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (path.empty() ||
        !GetFileAttributesExW(WideFromUtf8(path).c_str(), GetFileExInfoStandard, &data)) {
        return false;
    }
    // The cast comes before the shift because a DWORD has only 32 bits. High 1 and low 5 give
    // 4294967301.
    size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool RegularFileSize(const std::string& path, std::uint64_t& size) {
    CReadFile file(path);
    FileKind kind = FileKind::Other;
    return file.IsOpen() && file.Measure(kind, size) && kind == FileKind::Regular;
}

bool IsRegularFile(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    CReadFile file(path);
    FileKind kind = FileKind::Other;
    std::uint64_t size = 0;
    return file.IsOpen() && file.Measure(kind, size) && kind == FileKind::Regular;
}

namespace {

bool IsDotOrDotDot(const wchar_t* name) {
    // name[2] is read only after name[1] proved to be a dot, so a short name is never read past
    // its terminator. ".git" and "..." are not skipped.
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// Calls `take` with each entry of the folder (its path ends in a separator) but "." and "..";
// false with the system's error code when the folder cannot be listed.
template <typename Take>
bool ForEachEntry(const std::wstring& folder, DWORD& error, Take take) {
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic, &data,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    // FindFirstFileExW has already filled in the first entry, so it is handled before
    // FindNextFileW is called.
    do {
        if (!IsDotOrDotDot(data.cFileName)) {
            take(data);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return true;
}

std::wstring FolderPrefix(const std::string& folder) {
    // An empty folder means the current one, which also guarantees that back() has a character to
    // look at. "logs" becomes "logs\", and ForEachEntry then searches "logs\*".
    std::wstring wide = WideFromUtf8(folder.empty() ? "." : folder);
    if (wide.back() != L'\\' && wide.back() != L'/') {
        wide += L'\\';
    }
    return wide;
}

}  // namespace

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    DWORD error = 0;
    ForEachEntry(FolderPrefix(folder), error, [&](const WIN32_FIND_DATAW& data) {
        names.push_back(Utf8FromWide(data.cFileName, wcslen(data.cFileName)));
    });
    return names;
}

CReadFile::CReadFile(const std::string& path) {
    *this = FileFromOpen(OpenExisting(WideFromUtf8(path), GENERIC_READ, kReadFlags));
}

void CReadFile::Close() {
    if (m_native != -1) {
        CloseHandle(Native(m_native));
        // Resetting the mark makes a second Close() do nothing, instead of closing a handle value
        // the system may have given out again.
        m_native = -1;
    }
}

bool CReadFile::Measure(FileKind& kind, std::uint64_t& size) {
    const HANDLE handle = Native(m_native);
    // Set before the switch, so devices and pipes report 0 rather than whatever the caller's
    // variable held.
    size = 0;
    switch (GetFileType(handle)) {
        case FILE_TYPE_CHAR:
            kind = FileKind::Device;
            return true;
        case FILE_TYPE_PIPE:
            kind = FileKind::Pipe;
            return true;
        case FILE_TYPE_DISK:
            break;
        default:
            kind = FileKind::Other;
            return true;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info)) {
        m_strErrorText = ErrorText(GetLastError());
        return false;
    }
    kind =
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::Folder : FileKind::Regular;
    size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

long long CReadFile::ReadAt(char* buffer, std::size_t size, std::uint64_t offset) {
    // One ReadFile takes a 32-bit count; a caller asking for more gets a shorter read.
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    // The OVERLAPPED carries the offset of this read, so no separate seek is needed. Offset
    // 0x100000010 is split into Offset 0x10 and OffsetHigh 1.
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!::ReadFile(Native(m_native), buffer, want, &got, &at)) {
        const DWORD error = GetLastError();
        // A read that starts at or past the end fails with this code when an offset is given; it
        // is reported as 0 bytes, keeping -1 for real errors.
        if (error == ERROR_HANDLE_EOF) {
            return 0;
        }
        m_strErrorText = ErrorText(error);
        return -1;
    }
    return static_cast<long long>(got);
}

struct COpenFolder::Handle {
    HANDLE folder = INVALID_HANDLE_VALUE;  // held open, so the folder listed is the one measured
    std::wstring prefix;                   // the folder's path ending in a separator
    FolderIdentity id;
    ~Handle() { CloseHandle(folder); }
};

COpenFolder::COpenFolder(const std::string& path) {
    // Stays local until everything has succeeded. Each early return therefore closes an opened
    // folder and leaves m_handle null.
    auto handle = std::make_unique<Handle>();
    handle->prefix = FolderPrefix(path);
    handle->folder = OpenExisting(WideFromUtf8(path), 0, FILE_FLAG_BACKUP_SEMANTICS);
    if (handle->folder == INVALID_HANDLE_VALUE) {
        m_strErrorText = ErrorText(GetLastError());
        return;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle->folder, &info)) {
        m_strErrorText = ErrorText(GetLastError());
        return;
    }
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        // The backup flag opens plain files as well, so no system call has failed at this point
        // and the error code is supplied by hand.
        m_strErrorText = ErrorText(ERROR_DIRECTORY);
        return;
    }
    handle->id = FolderIdentity{
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    m_handle = std::move(handle);
}

COpenFolder::~COpenFolder() = default;

FolderIdentity COpenFolder::Identity() const {
    return m_handle ? m_handle->id : FolderIdentity{};
}

namespace {

// A link's kind is its target's. A link to nothing counts as a file; an entry gone since the
// listing, or a link that cannot be followed, gets the reason.
void ClassifyThroughLinks(const std::wstring& path, FolderEntry& entry) {
    const HANDLE target = OpenExisting(path, 0, FILE_FLAG_BACKUP_SEMANTICS);
    if (target != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        if (GetFileInformationByHandle(target, &info)) {
            entry.isFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            entry.isRegular = !entry.isFolder;
        }
        CloseHandle(target);
        return;
    }
    // Saved first, because GetFileAttributesW below can overwrite it. That call looks at the link
    // itself: if "a" points to a deleted "b", the open fails but "a" still has attributes, so no
    // error is recorded. If "a" itself has gone, both fail and the reason is kept.
    const DWORD error = GetLastError();
    const bool danglingLink = (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) &&
                              GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
    if (!danglingLink) {
        entry.error = ErrorText(error);
    }
}

}  // namespace

std::vector<FolderEntry> COpenFolder::ReadEntries() {
    std::vector<FolderEntry> entries;
    if (!m_handle) {
        return entries;
    }
    DWORD error = 0;
    ForEachEntry(m_handle->prefix, error, [&](const WIN32_FIND_DATAW& data) {
        FolderEntry entry;
        entry.name = Utf8FromWide(data.cFileName, wcslen(data.cFileName));
        // Only reparse points cost an extra open; for other entries the attributes that came with
        // the listing already tell folder from file.
        if (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            ClassifyThroughLinks(m_handle->prefix + data.cFileName, entry);
        } else {
            entry.isFolder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            entry.isRegular = !entry.isFolder;
        }
        entries.push_back(std::move(entry));
    });
    return entries;
}

CReadFile COpenFolder::OpenFile(const std::string& name) const {
    if (!m_handle) {
        return CReadFile(-1, ErrorText(ERROR_INVALID_HANDLE));
    }
    return FileFromOpen(
        OpenExisting(m_handle->prefix + WideFromUtf8(name), GENERIC_READ, kReadFlags));
}
