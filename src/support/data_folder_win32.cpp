#include <windows.h>

#include "support/DataFolder.h"
#include "support/Win32Text.h"

namespace {

std::string Failed(const char* what, const std::string& path) {
    return std::string(what) + " \"" + path + "\": " + SystemMessageLine(GetLastError());
}

bool MakeOneFolder(const std::string& path, std::string& error) {
    const std::wstring wide = WideFromUtf8(path);
    if (CreateDirectoryW(wide.c_str(), nullptr)) {
        return true;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) {
        error = Failed("Cannot make the folder", path);
        return false;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        SetLastError(ERROR_DIRECTORY);
        error = Failed("Cannot use the folder", path);
        return false;
    }
    return true;
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

}  // namespace

std::string UserDataFolder() {
    wchar_t buffer[MAX_PATH * 2];
    const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2) {
        return std::string();
    }
    return Utf8FromWide(buffer, length) + "\\Cirrolift";
}

// A new folder inherits the access rules of the one above it; below %LOCALAPPDATA% those keep
// a user's files to that user, which is what the POSIX backend's 0700 gives.
bool MakePrivateFolder(const std::string& path, std::string& error) {
    if (path.empty()) {
        error = "No folder named";
        return false;
    }
    // Skip a drive ("C:\") or a share ("\\server\share\") at the start: those exist or nothing
    // does.
    size_t start = 0;
    if (path.size() >= 2 && path[1] == ':') {
        start = 3;
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        size_t separators = 0;
        for (start = 2; start < path.size() && separators < 2; ++start) {
            separators += IsSeparator(path[start]) ? 1 : 0;
        }
    }
    for (size_t at = start; at < path.size(); ++at) {
        if (IsSeparator(path[at]) && at > 0 && !IsSeparator(path[at - 1]) &&
            !MakeOneFolder(path.substr(0, at), error)) {
            return false;
        }
    }
    return IsSeparator(path.back()) || MakeOneFolder(path, error);
}

// Files inherit the folder's access rules (see MakePrivateFolder); there are no mode bits to
// narrow. The file is only made when asked, never through a link.
bool MakeOwnerOnlyFile(const std::string& path, bool create, std::string& error) {
    if (!create) {
        return true;
    }
    const HANDLE file =
        CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = Failed("Cannot open", path);
        return false;
    }
    CloseHandle(file);
    return true;
}
