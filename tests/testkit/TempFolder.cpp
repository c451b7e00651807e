#include "testkit/TempFolder.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempFolder::TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "cirrolift-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    m_root = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

std::string TempFolder::WriteFile(const std::string& relative, const std::string& bytes) const {
    const std::string path = Path(relative);
    ::WriteFile(path, bytes);
    return path;
}

std::string TempFolder::WriteSparse(const std::string& relative, std::uint64_t size) const {
    const std::string path = WriteFile(relative, "");
    fs::resize_file(path, size);
    return path;
}

std::string TempFolder::MakeDir(const std::string& relative) const {
    const std::string path = Path(relative);
    fs::create_directories(path);
    return path;
}

std::string TempFolder::MakeLink(const std::string& relative, const std::string& target) const {
    const std::string path = Path(relative);
    fs::create_directories(fs::path(path).parent_path());
    fs::create_symlink(target, path);
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
