/*
 * Reads a file's size and DICOM header through one open handle; Examine stores the result by path
 * and FactsOf looks it up, both under m_lock.
 */
#include "upload/FileExamination.h"

#include "support/FileSystem.h"

FileFacts ExamineOpenFile(CReadFile& file) {
    FileFacts facts;
    FileKind kind = FileKind::Other;
    if (!file.IsOpen() || !file.Measure(kind, facts.nSize)) {
        return facts;
    }
    facts.bOpened = true;
    if (kind != FileKind::Regular) {
        facts.nSize = 0;  // a pipe or a device: never read, and its send fails
        return facts;
    }
    facts.read = ReadDicomHeader(file, facts.nSize, facts.header);
    return facts;
}

FileFacts ExamineFile(const std::string& path) {
    CReadFile file(path);
    return ExamineOpenFile(file);
}

bool HeaderExaminer::Examine(const std::string& path, CReadFile& file) {
    FileFacts facts = ExamineOpenFile(file);
    const bool dicom = facts.read == HeaderRead::Dicom;
    // Taken only after the file is read, so threads examining different files do not wait on each
    // other's reads.
    const std::lock_guard<std::mutex> hold(m_lock);
    m_facts[path] = std::move(facts);
    return dicom;
}

FileFacts HeaderExaminer::FactsOf(const std::string& path) {
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        const auto found = m_facts.find(path);
        if (found != m_facts.end()) {
            return found->second;
        }
    }
    // Runs with the lock released; the result is not stored, so asking again reads the file again.
    return ExamineFile(path);
}
