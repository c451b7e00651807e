#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

#include "scan/FolderScan.h"
#include "upload/UploadSummary.h"

class CReadFile;

// Size and header of a file already open; a file that is not regular is not DICOM.
FileFacts ExamineOpenFile(CReadFile& file);
// The same for a path, opened here without waiting (a pipe never stalls it).
FileFacts ExamineFile(const std::string& path);

// The folder scan's examiner for a summary: every candidate is opened once, for the probe and
// the header together, and its facts are kept by path until the summary is built.
class HeaderExaminer : public FileExaminer {
public:
    bool ExaminesEveryFile() const override { return true; }
    bool Examine(const std::string& path, CReadFile& file) override;

    // The facts of a file the scan examined; any other file is opened and examined now.
    FileFacts FactsOf(const std::string& path);

private:
    std::mutex m_lock;
    std::unordered_map<std::string, FileFacts> m_facts;
};
