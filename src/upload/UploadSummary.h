#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "studymodel/DicomHeader.h"

// What a run will send, for the person to see before anything goes: the sources with their
// counts, and the patients and studies the files belong to, read from the files' headers. The
// window shows it in a dialog and the command line prints it; neither builds its own.

enum class SourceKind { File, Folder, DicomDir };

struct SourceSummary {
    SourceKind kind = SourceKind::File;
    std::string strPath;  // as the person gave it
    std::size_t nFiles = 0;
    std::uint64_t nBytes = 0;
};

struct StudySummary {
    std::string strUid;  // what tells two studies apart; not shown
    std::string strDate;
    std::string strDescription;
    std::vector<std::string> modalities;  // in the order met, each once
    std::size_t nFiles = 0;
};

struct PatientSummary {
    std::string strName;
    std::string strId;
    std::string strBirthDate;
    std::vector<StudySummary> studies;  // in the order met
};

struct UploadSummary {
    std::vector<SourceSummary> sources;    // in the order the files are sent
    std::vector<PatientSummary> patients;  // in the order met
    // Files without the DICOM signature, and files that could not be opened to tell.
    std::size_t nNonDicomFiles = 0;

    std::size_t TotalFiles() const;
    std::uint64_t TotalBytes() const;
};

// What opening one file told: its size and what its header holds.
struct FileFacts {
    bool bOpened = false;  // false: the file could not be opened or measured
    std::uint64_t nSize = 0;
    HeaderRead read = HeaderRead::NotDicom;
    DicomHeader header;
};

// Builds a summary file by file, in send order.
class UploadSummaryBuilder {
public:
    // A new source; the files added next count under it.
    void BeginSource(SourceKind kind, const std::string& path);
    void AddFile(const FileFacts& facts);
    UploadSummary Take() { return std::move(m_summary); }

private:
    UploadSummary m_summary;
};

// The modalities as shown: "CT, MR".
std::string JoinModalities(const std::vector<std::string>& modalities);
