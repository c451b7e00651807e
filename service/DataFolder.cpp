#include "DataFolder.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool MakePrivateDir(const std::string& path, std::string& error) {
    std::error_code ec;
    bool made = fs::create_directories(path, ec);
    if (ec || !fs::is_directory(path, ec)) {
        error = "cannot create the folder " + path + (ec ? ": " + ec.message() : "");
        return false;
    }
    if (made) {
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, ec);
    }
    return true;
}

// The database holds password hashes and every file's name: only its owner may read it. New
// files get that from the program's umask; ones made by an older version are tightened here.
void TightenDatabaseFiles(const std::string& database) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::error_code ec;
        const std::string path = database + suffix;
        if (fs::is_regular_file(path, ec)) {
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::replace, ec);
        }
    }
}

}  // namespace

bool DataFolder::Prepare(const std::string& rootDir, std::string& error) {
    root = rootDir;
    database = root + "/service.db";
    files = root + "/files";
    incoming = root + "/incoming";
    lock = root + "/service.lock";
    if (!MakePrivateDir(root, error) || !MakePrivateDir(files, error) ||
        !MakePrivateDir(incoming, error)) {
        return false;
    }
    TightenDatabaseFiles(database);
    return true;
}

void DataFolder::ClearIncoming() const {
    std::error_code ec;
    for (fs::directory_iterator it(incoming, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".part") {
            fs::remove(it->path(), ec);
        }
    }
}
