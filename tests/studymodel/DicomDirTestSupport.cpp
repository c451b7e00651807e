/*
 * Gives the DICOMDIR tests their fixtures and a way to catch standard error. On Windows the
 * fixtures lie in a folder fixed at build time; elsewhere a script writes them into a temporary
 * folder at the first call. StderrCapture points the process's error descriptor at a file and puts
 * the old one back in Finish, which the destructor calls too.
 */
#include "studymodel/DicomDirTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <filesystem>

// The Windows build cannot run DCMTK's tools: its build writes the fixtures with the host's
// tools beforehand, into the folder it names here.
const std::string& DicomDirFixtures() {
    static const std::string root = std::filesystem::exists(std::filesystem::u8path(
                                        CIRROLIFT_DICOMDIR_FIXTURES "/basic/DICOMDIR"))
                                        ? std::string(CIRROLIFT_DICOMDIR_FIXTURES)
                                        : std::string();
    return root;
}
#else
#include "testkit/ChildProcess.h"

const std::string& DicomDirFixtures() {
    // Static, so the folder outlives this call, and declared before root, whose initialiser hands
    // it to the script.
    static TempFolder dir;
    static const std::string root = [] {
        const ProgramRun run = RunProgram({"sh", CIRROLIFT_DICOMDIR_FIXTURE_SCRIPT, dir.Root()});
        return run.exitCode == 0 ? dir.Root() : std::string();
    }();
    return root;
}
#endif

StderrCapture::StderrCapture() {
    // Text still held in the buffers belongs to the time before the capture, so it is flushed to
    // the old target first.
    std::cerr.flush();
    std::fflush(stderr);
    m_nSavedFd = dup(STDERR_FILENO);
    const int fd = open(m_dir.Path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDERR_FILENO);
    close(fd);
}

StderrCapture::~StderrCapture() {
    Finish();
}

std::string StderrCapture::Finish() {
    // Finish may run twice, by hand and then from the destructor. The -1 set below makes the
    // second run skip the restore and just read the file again.
    if (m_nSavedFd >= 0) {
        // Flushed while the descriptor still points at the file; otherwise buffered text would
        // miss the capture.
        std::cerr.flush();
        std::fflush(stderr);
        dup2(m_nSavedFd, STDERR_FILENO);
        close(m_nSavedFd);
        m_nSavedFd = -1;
    }
    return ReadFile(m_dir.Path("stderr"));
}
