#pragma once

// The program's file-system calls, one backend per platform. Paths are UTF-8 in the program;
// the Windows backend turns them into UTF-16 for the wide calls. Nothing here throws: a call
// that fails says why in the system's own words (its error text).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// The separator the program writes between a folder and a name.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// True for every character the system reads as a separator ('\' and '/' on Windows).
bool IsPathSeparator(char c);

// The path made absolute against the current folder, with "." and ".." resolved by name (not
// through links) and repeated separators folded. A folder's path keeps no trailing separator
// except the root's.
std::string AbsolutePath(const std::string& path);

// The path with every link resolved, as the system names the file; empty when it does not
// resolve.
std::string ResolvedPath(const std::string& path);

// True when something is at the path itself: a link to nothing counts.
bool PathExists(const std::string& path);

// True when the path leads, through links, to a regular file (not a folder, pipe or device).
bool IsRegularFile(const std::string& path);

// True when the path leads, through links, to a folder.
bool IsFolder(const std::string& path);
// The last part of a path: what follows its last separator (either one on Windows), the whole
// path when it has none, empty when it ends in one.
std::string LastPathPart(const std::string& path);
// The size of what the path names, without opening it (through links on POSIX; a Windows link
// gives its own); false when it cannot be told.
bool PathSize(const std::string& path, std::uint64_t& size);

// The names in a folder without "." and "..", in the system's order; empty when the folder
// cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);

// What an open file is.
enum class FileKind { Regular, Folder, Pipe, Socket, Device, Other };

// A file opened for reading. Opening never waits: a named pipe without a writer or a device
// opens at once, and Measure() tells what it is before anything is read. Movable, not copyable.
class CReadFile {
public:
    CReadFile() = default;
    explicit CReadFile(const std::string& path);
    ~CReadFile();
    CReadFile(CReadFile&& other) noexcept;
    CReadFile& operator=(CReadFile&& other) noexcept;
    CReadFile(const CReadFile&) = delete;
    CReadFile& operator=(const CReadFile&) = delete;

    bool IsOpen() const;
    // Why the last call failed.
    const std::string& GetErrorText() const { return m_strErrorText; }

    // The file's kind and its current length; false when they cannot be told.
    bool Measure(FileKind& kind, std::uint64_t& size);

    // Reads up to `size` bytes at `offset`, leaving the others' position alone: the count read,
    // 0 at the end of the file, -1 on failure.
    long long ReadAt(char* buffer, std::size_t size, std::uint64_t offset);

    void Close();

    // For the backends: a file descriptor on POSIX, a HANDLE on Windows; -1 when closed.
    CReadFile(std::intptr_t native, std::string errorText)
        : m_native(native), m_strErrorText(std::move(errorText)) {}

private:
    std::intptr_t m_native = -1;
    std::string m_strErrorText;
};

// The length of the regular file the path leads to (through links); false for anything else or
// when it cannot be told. POSIX tells without opening the file, so that a run measuring its
// files before sending them does not open each one an extra time; Windows opens it to tell a
// file from a device.
bool RegularFileSize(const std::string& path, std::uint64_t& size);

// A folder's identity: two paths (through links) to the same folder give the same one.
struct FolderIdentity {
    std::uint64_t volume = 0;  // the device, or the volume's serial number
    std::uint64_t index = 0;   // the inode, or the file index within the volume
    bool operator==(const FolderIdentity& other) const {
        return volume == other.volume && index == other.index;
    }
};

// One name in a folder, classified through links. A link to nothing counts as a file; `error`
// says why the kind could not be told otherwise (too many links, gone since the listing).
struct FolderEntry {
    std::string name;
    bool isFolder = false;
    bool isRegular = false;  // a regular file, itself or through links
    std::string error;
};

// A folder held open: its identity, its entries, and files opened by name within it, which
// spares the system the walk down the folder's path for each file.
class COpenFolder {
public:
    explicit COpenFolder(const std::string& path);
    ~COpenFolder();
    COpenFolder(const COpenFolder&) = delete;
    COpenFolder& operator=(const COpenFolder&) = delete;

    bool IsOpen() const { return m_handle != nullptr; }
    // Why the folder could not be opened (a file given as a folder included).
    const std::string& GetErrorText() const { return m_strErrorText; }

    FolderIdentity Identity() const;
    // Every entry but "." and "..", in the system's order.
    std::vector<FolderEntry> ReadEntries();
    // A file within the folder, for reading; safe to call from several threads at once.
    CReadFile OpenFile(const std::string& name) const;

    struct Handle;  // the backend's open folder

private:
    std::unique_ptr<Handle> m_handle;  // null when the folder could not be opened
    std::string m_strErrorText;
};
