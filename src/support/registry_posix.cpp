// Settings-file backend of CLxRegistry: the key "Software\A\B\C" of the current user is the file
// $XDG_CONFIG_HOME/A/B/C.conf (default ~/.config). Every read parses the file afresh, so two
// objects (or two processes) always see each other's writes; every write re-reads the file
// under a lock on its folder and replaces it atomically, so concurrent writers never lose each
// other's values and a crash never leaves a half-written file. A line that is not a setting
// costs only itself: the other values still read, and the next write keeps it as a comment.
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "support/LxRegistry.h"
#include "support/SettingsFile.h"
#include "support/TextRules.h"

struct CLxRegistry::Key {
    std::string folder;  // holds the file; its lock serialises writers
    std::string file;
    bool writable = false;          // a key opened without create is read-only, as KEY_READ
    bool badLinesReported = false;  // unparsable lines are named in the error text once
};

namespace {

// A writer that cannot get the folder lock in this time gives up rather than hang.
constexpr auto kLockWait = std::chrono::seconds(10);
// A writer keeps its temporary file only while it holds the folder lock, for seconds; one older
// than this belongs to a writer that died. The margin covers a writer that the lock cannot see
// (a home folder shared over the network with flock kept per machine).
constexpr time_t kStaleTempSeconds = 15 * 60;

// glibc gives the GNU strerror_r; others the XSI one. Both overloads pick the text out.
[[maybe_unused]] const char* PickMessage(const char* gnu, const char*) {
    return gnu;
}
[[maybe_unused]] const char* PickMessage(int rc, const char* buffer) {
    return rc == 0 ? buffer : "";
}

std::string SystemMessage(int err) {
    char buffer[256] = "";
    const char* text = PickMessage(strerror_r(err, buffer, sizeof buffer), buffer);
    if (text == nullptr || text[0] == '\0' || std::strncmp(text, "Unknown error", 13) == 0) {
        return kRegistryFallbackErrorText;
    }
    return text;
}

std::string ConfigRoot() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* pw = getpwuid(getuid());
        home = pw != nullptr ? pw->pw_dir : nullptr;
    }
    return home != nullptr ? std::string(home) + "/.config" : std::string();
}

// Splits the key path into folder components; EINVAL for anything that could leave the
// settings folder or name nothing ("..", ".", empty parts, '/', a bare "Software").
int KeyComponents(const char* path, std::vector<std::string>& parts) {
    const std::string text = path != nullptr ? path : "";
    size_t start = 0;
    while (true) {
        const size_t end = text.find('\\', start);
        parts.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    if (!parts.empty() && EqualsNoCase(parts.front(), "Software")) {
        parts.erase(parts.begin());
    }
    if (parts.empty()) {
        return EINVAL;
    }
    for (const std::string& p : parts) {
        if (p.empty() || p == "." || p == ".." || p.find('/') != std::string::npos) {
            return EINVAL;
        }
    }
    return 0;
}

// mkdir -p with private folders; ENOTDIR when something else sits in the way.
int MakeFolders(const std::string& folder) {
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/') {
            continue;
        }
        if (mkdir(folder.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) {
        return errno;
    }
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

enum class ReadOutcome { Ok, Missing, Failed };

// Reads the whole file; `err` holds errno on Missing/Failed. `badLines` names the lines that
// are not settings (empty when there are none); they are in `doc` as comments.
ReadOutcome ReadDocument(const std::string& file, SettingsDocument& doc, int& err,
                         std::string& badLines) {
    // O_NONBLOCK: a pipe put in place of the file must not hang the read.
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        err = errno;
        return err == ENOENT ? ReadOutcome::Missing : ReadOutcome::Failed;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = st.st_mode == 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        close(fd);
        return ReadOutcome::Failed;
    }
    std::string content;
    char buffer[65536];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            err = errno;
            close(fd);
            return ReadOutcome::Failed;
        }
        content.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    badLines.clear();
    ParseSettings(content, doc, badLines);
    return ReadOutcome::Ok;
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Temporary file in the same folder, flushed to disk, then renamed over the old file.
int ReplaceFile(const CLxRegistry::Key& key, const std::string& content) {
    std::string temp = key.file + ".XXXXXX";
    const int fd = mkostemp(&temp[0], O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    int err = 0;
    if (fchmod(fd, 0600) != 0 || !WriteAll(fd, content) || fsync(fd) != 0) {
        err = errno;
    }
    if (close(fd) != 0 && err == 0) {
        err = errno;
    }
    if (err == 0 && rename(temp.c_str(), key.file.c_str()) != 0) {
        err = errno;
    }
    if (err != 0) {
        unlink(temp.c_str());
        return err;
    }
    const int dir = open(key.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {  // makes the rename itself durable
        fsync(dir);
        close(dir);
    }
    return 0;
}

// True for a name that mkostemp made from `base` + ".XXXXXX".
bool IsTempName(const std::string& name, const std::string& base) {
    if (name.size() != base.size() + 7 || name.compare(0, base.size(), base) != 0 ||
        name[base.size()] != '.') {
        return false;
    }
    for (size_t i = base.size() + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// Removes temporary files that writers of this key left when they died mid-write: only our own
// name pattern, only regular files of ours, only when older than any live writer's could be.
// Called under the folder lock, so no writer that takes it is mid-write.
void RemoveStaleTemps(const CLxRegistry::Key& key) {
    const std::string base = key.file.substr(key.file.rfind('/') + 1);
    DIR* dir = opendir(key.folder.c_str());
    if (dir == nullptr) {
        return;
    }
    const time_t cutoff = time(nullptr) - kStaleTempSeconds;
    while (const dirent* entry = readdir(dir)) {
        struct stat st {};
        if (IsTempName(entry->d_name, base) &&
            fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(st.st_mode) && st.st_uid == geteuid() && st.st_mtime < cutoff) {
            unlinkat(dirfd(dir), entry->d_name, 0);
        }
    }
    closedir(dir);
}

// Exclusive lock on the key's folder for one read-modify-write; Error() says why it could
// not be had (0 when held).
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : m_fd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        m_err = m_fd < 0 ? errno : 0;
        const auto deadline = std::chrono::steady_clock::now() + kLockWait;
        while (m_fd >= 0 && flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if ((errno != EWOULDBLOCK && errno != EINTR) ||
                std::chrono::steady_clock::now() >= deadline) {
                m_err = errno == EINTR ? EWOULDBLOCK : errno;
                close(m_fd);
                m_fd = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ~FolderLock() {
        if (m_fd >= 0) {
            close(m_fd);  // closing drops the lock
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    int Error() const { return m_err; }

private:
    int m_fd;
    int m_err;
};

// Applies `value` to the current file contents under the folder lock; 0 or an errno.
// `badLines` names the lines of the file that were not settings (kept as comments).
int StoreValue(const CLxRegistry::Key& key, const SettingValue* value, std::string& badLines) {
    if (const int err = MakeFolders(key.folder)) {  // the folder may have gone meanwhile
        return err;
    }
    FolderLock lock(key.folder);
    if (lock.Error() != 0) {
        return lock.Error();
    }
    RemoveStaleTemps(key);
    SettingsDocument doc;
    int err = 0;
    switch (ReadDocument(key.file, doc, err, badLines)) {
        case ReadOutcome::Ok:
            if (value == nullptr) {
                return 0;  // creating a key that exists leaves it as it is
            }
            break;
        case ReadOutcome::Missing:  // new, or removed behind our back: write it afresh
            break;
        case ReadOutcome::Failed:
            return err;
    }
    if (value != nullptr) {
        doc.Set(*value);
    }
    return ReplaceFile(key, FormatSettings(doc));
}

}  // namespace

CLxRegistry::CLxRegistry(LxRootKey root, const char* path, bool create) : m_hRoot(root) {
    (void)m_hRoot;
    std::vector<std::string> parts;
    int err = KeyComponents(path, parts);
    const std::string rootDir = ConfigRoot();
    if (err == 0 && rootDir.empty()) {
        err = ENOENT;
    }
    auto key = std::make_unique<Key>();
    if (err == 0) {
        key->folder = rootDir;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            key->folder += "/" + parts[i];
        }
        key->file = key->folder + "/" + parts.back() + ".conf";
        key->writable = create;
    }
    if (err == 0 && create) {
        struct stat st {};
        std::string badLines;
        if (stat(key->file.c_str(), &st) != 0) {
            err = StoreValue(*key, nullptr, badLines);
        }
    }
    if (err == 0) {
        struct stat st {};
        if (stat(key->file.c_str(), &st) != 0) {
            err = errno;
        } else if (!S_ISREG(st.st_mode)) {
            err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        }
    }
    if (err != 0) {
        SetErrorText(SystemMessage(err).c_str());
        return;
    }
    m_hKey = std::move(key);
}

CLxRegistry::~CLxRegistry() {
    SetErrorText("");
}

namespace {

// Names the file's unparsable lines in the error text of the first operation of this object
// that meets them and otherwise succeeds; the standard texts of failures stay as they are.
void ReportBadLines(CLxRegistry::Key& key, const std::string& badLines, CLxRegistry& self) {
    if (badLines.empty() || key.badLinesReported || !self.GetErrorText().empty()) {
        return;
    }
    key.badLinesReported = true;
    self.SetErrorText(("The settings file " + key.file + ": " + badLines +
                       ", kept as a comment; the other values are read")
                          .c_str());
}

// Looks a value up for a read; null with the error text set when it cannot be had.
const SettingValue* LookUp(CLxRegistry::Key* key, const char* name, SettingsDocument& doc,
                           std::string& badLines, CLxRegistry& self) {
    self.SetErrorText("");
    if (key == nullptr) {
        self.SetErrorText(kRegistryNotOpenText);
        return nullptr;
    }
    int err = 0;
    if (ReadDocument(key->file, doc, err, badLines) != ReadOutcome::Ok) {
        self.SetErrorText(SystemMessage(err).c_str());
        return nullptr;
    }
    const SettingValue* v = doc.Find(name != nullptr ? name : "");
    if (v == nullptr) {
        self.SetErrorText(SystemMessage(ENOENT).c_str());
    }
    return v;
}

}  // namespace

uint32_t CLxRegistry::ReadNumber(const char* name, uint32_t def) {
    SettingsDocument doc;
    std::string badLines;
    const SettingValue* v = LookUp(m_hKey.get(), name, doc, badLines, *this);
    uint32_t result = def;
    if (v != nullptr && !v->isNumber) {  // a text value is not a number: the caller's default
        SetErrorText(SystemMessage(EINVAL).c_str());
    } else if (v != nullptr) {
        result = v->number;
    }
    if (m_hKey) {
        ReportBadLines(*m_hKey, badLines, *this);
    }
    return result;
}

std::string CLxRegistry::ReadString(const char* name, std::string def) {
    SettingsDocument doc;
    std::string badLines;
    const SettingValue* v = LookUp(m_hKey.get(), name, doc, badLines, *this);
    std::string result = def;
    if (v != nullptr && v->isNumber) {
        SetErrorText(SystemMessage(EINVAL).c_str());
    } else if (v != nullptr && !v->text.empty()) {  // empty data: the default, and no error
        result = v->text.substr(0, v->text.find('\0'));
    }
    if (m_hKey) {
        ReportBadLines(*m_hKey, badLines, *this);
    }
    return result;
}

namespace {

void Store(CLxRegistry::Key* key, const SettingValue& value, CLxRegistry& self) {
    self.SetErrorText("");
    if (key == nullptr) {
        self.SetErrorText(kRegistryNotOpenText);
        return;
    }
    std::string badLines;
    const int err = key->writable ? StoreValue(*key, &value, badLines) : EACCES;
    if (err != 0) {
        self.SetErrorText(SystemMessage(err).c_str());
    }
    ReportBadLines(*key, badLines, self);
}

}  // namespace

void CLxRegistry::WriteNumber(const char* name, uint32_t value) {
    SettingValue v;
    v.name = name != nullptr ? name : "";
    v.isNumber = true;
    v.number = value;
    Store(m_hKey.get(), v, *this);
}

void CLxRegistry::WriteString(const char* name, const char* text) {
    SettingValue v;
    v.name = name != nullptr ? name : "";
    v.text = text != nullptr ? text : "";
    Store(m_hKey.get(), v, *this);
}
