#include "studymodel/DicomDirTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "cirrolift-dicomdir-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

const std::string& DicomDirFixtures() {
    static TempDir dir;
    static const std::string root = [] {
        const std::string command =
            std::string("sh '") + CIRROLIFT_DICOMDIR_FIXTURE_SCRIPT + "' '" + dir.Path() + "'";
        return std::system(command.c_str()) == 0 ? dir.Path() : std::string();
    }();
    return root;
}

void WriteTextFile(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

StderrCapture::StderrCapture() {
    std::cerr.flush();
    std::fflush(stderr);
    m_nSavedFd = dup(STDERR_FILENO);
    const int fd = open((m_dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
}

StderrCapture::~StderrCapture() {
    Finish();
}

std::string StderrCapture::Finish() {
    if (m_nSavedFd >= 0) {
        std::cerr.flush();
        std::fflush(stderr);
        dup2(m_nSavedFd, STDERR_FILENO);
        close(m_nSavedFd);
        m_nSavedFd = -1;
    }
    std::ifstream in(m_dir / "stderr", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
