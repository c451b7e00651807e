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
        const std::string uid = "1.2.826.0.1.3680043.2.1143." + std::to_string(::getpid()) + "." +
                                std::to_string(++m_nextUid);
        out << "(0008,0016) UI =SecondaryCaptureImageStorage\n"
            << "(0008,0018) UI [" << uid << ".1]\n"
            << "(0008,0020) DA [20240101]\n"
            << "(0008,0030) TM [120000]\n"
            << "(0008,0060) CS [OT]\n"
            << "(0010,0010) PN [" << patientName << "]\n"
            << "(0010,0020) LO [ID" << m_nextUid << "]\n"
            << "(0020,000d) UI [" << uid << ".2]\n"
            << "(0020,000e) UI [" << uid << ".3]\n"
            << "(0020,0010) SH [1]\n"
            << "(0020,0011) IS [1]\n"
            << "(0020,0013) IS [1]\n";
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

std::string TempTree::MakeDicomDir(const std::string& folder,
                                   const std::vector<std::string>& patients) {
    std::string ids;
    for (size_t i = 0; i < patients.size(); ++i) {
        const std::string id = "IMAGES/IM" + std::to_string(i + 1);
        MakeDicom(folder + "/" + id, patients[i]);
        ids += " " + id;
    }
    MakeDir(folder);
    const std::string command =
        "cd '" + Path(folder) + "' && dcmmkdir -q +I" + ids + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("dcmmkdir failed in " + Path(folder));
    }
    return Path(folder + "/DICOMDIR");
}
