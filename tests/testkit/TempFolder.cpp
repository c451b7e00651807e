#include "testkit/TempFolder.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

// A new folder of a random name, readable by its owner only; made with a call that fails when
// the name is taken, so two tests never share one (mkdtemp's way, which Windows lacks).
TempFolder::TempFolder() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path path =
            fs::temp_directory_path() / ("cirrolift-test-" + std::to_string(random() % 1000000007));
        std::error_code error;
        if (fs::create_directory(path, error)) {
            fs::permissions(path, fs::perms::owner_all, error);
            m_root = path.u8string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    fs::remove_all(fs::u8path(m_root), ignored);
}

std::string TempFolder::WriteFile(const std::string& relative, const std::string& bytes) const {
    const std::string path = Path(relative);
    ::WriteFile(path, bytes);
    return path;
}

std::string TempFolder::WriteSparse(const std::string& relative, std::uint64_t size) const {
    const std::string path = WriteFile(relative, "");
    fs::resize_file(fs::u8path(path), size);
    return path;
}

std::string TempFolder::MakeDir(const std::string& relative) const {
    const std::string path = Path(relative);
    fs::create_directories(fs::u8path(path));
    return path;
}

std::string TempFolder::MakeLink(const std::string& relative, const std::string& target) const {
    const std::string path = Path(relative);
    fs::create_directories(fs::u8path(path).parent_path());
    fs::create_symlink(fs::u8path(target), fs::u8path(path));
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(fs::u8path(path), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::u8path(path).parent_path());
    std::ofstream out(fs::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
