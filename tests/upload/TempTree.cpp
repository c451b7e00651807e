#include "upload/TempTree.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempTree::TempTree() {
    std::string pattern = (fs::temp_directory_path() / "cirrolift-test-XXXXXX").string();
    if (::mkdtemp(&pattern[0]) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_root = pattern;
}

TempTree::~TempTree() {
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

std::string TempTree::WriteFile(const std::string& relative, const std::string& content) {
    const fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
    return path.string();
}

std::string TempTree::MakeDir(const std::string& relative) {
    fs::create_directories(Path(relative));
    return Path(relative);
}

std::string TempTree::MakeLink(const std::string& relative, const std::string& target) {
    const fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    fs::create_symlink(target, path);
    return path.string();
}

std::string TempTree::MakeDicom(const std::string& relative, const std::string& patientName) {
    const fs::path path = Path(relative);
    fs::create_directories(path.parent_path());
    const std::string dump = path.string() + ".dump";
    {
        std::ofstream out(dump);
        out << "(0008,0016) UI =SecondaryCaptureImageStorage\n"
            << "(0008,0018) UI [1.2.826.0.1.3680043.2.1143." << ::getpid() << "]\n"
            << "(0010,0010) PN [" << patientName << "]\n"
            << "(0010,0020) LO [ID-" << patientName << "]\n";
    }
    const std::string command =
        "dump2dcm --write-xfer-little '" + dump + "' '" + path.string() + "' 2>/dev/null";
    const int rc = std::system(command.c_str());
    fs::remove(dump);
    if (rc != 0) {
        throw std::runtime_error("dump2dcm failed for " + path.string());
    }
    return path.string();
}
