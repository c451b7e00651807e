#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The extension a folder's files are matched by until the person sets another.
inline constexpr const char* kDefaultExtension = "dcm";

// The folder options of the window's "Source" group, which the scan reads.
struct ScanOptions {
    std::string m_strExtension = kDefaultExtension;  // an empty text becomes "*" when a scan starts
    bool m_bRecursive = false;
    bool m_bIgnoreNonDicom = false;  // keep only files that pass IsDicomFile
};

// A path the scan met but could not look into or read, and why (the system's error text).
struct SkippedPath {
    std::string strPath;
    std::string strReason;
};

class CReadFile;

// Looks into each candidate the scan opens, in place of the bare probe, so that a file whose
// header is wanted too is opened once for both.
class FileExaminer {
public:
    virtual ~FileExaminer() = default;
    // True when every candidate is to be opened and examined, not only under the DICOM filter.
    virtual bool ExaminesEveryFile() const = 0;
    // One candidate, opened within its folder; called from several threads at once for
    // different files. Answers whether the file is DICOM by the probe's rule ("DICM" at 128).
    virtual bool Examine(const std::string& path, CReadFile& file) = 0;
};

// Shared between a scan and whoever waits for it on another thread: how many files it has found
// so far, and a request to stop. A stopped scan returns soon with the files found until then.
struct ScanProgress {
    std::atomic<std::size_t> nFilesFound{0};
    std::atomic<bool> bStop{false};

    bool Stopped() const { return bStop.load(std::memory_order_relaxed); }
    void Found(std::size_t count) { nFilesFound.fetch_add(count, std::memory_order_relaxed); }
};

// What a scan reports beside the list of files; each part is optional.
struct ScanExtras {
    // Paths met but not read (see ScanFolder).
    std::vector<SkippedPath>* skipped = nullptr;
    // Opens the candidates in place of the probe (see FileExaminer).
    FileExaminer* examiner = nullptr;
    // One flag for each file appended: true when the listing showed a regular file, false for
    // one that may fail when opened (a pipe, a device, a link to nothing).
    std::vector<bool>* listedRegular = nullptr;
    // Counts the files as they are found, and may stop the scan.
    ScanProgress* progress = nullptr;
};

// Appends the folder's matching files to files, in this order: the folder's own files sorted
// by name (ASCII letters folded), then each subfolder in the same order, depth first, when
// options.m_bRecursive. Each entry is the folder's absolute path (relative folders are taken from
// the current directory; "." and ".." resolved by name), the platform's separator ("/", or
// "\\" on Windows), and the file's name.
//
// A name matches when it ends, ignoring case, in "." and the extension, where * and ? in the
// extension are wildcards; the extension "*" matches every name. Links are followed; a link to
// nothing counts as a file; a folder already on the way down is not entered again, so a link
// cycle ends silently, while a file reached twice through links is listed twice. Directories are
// never files. An empty extension is set to "*" in options.
//
// A path that fails with an error adds nothing to files and is appended to skipped (when given)
// with the reason: a folder that cannot be opened (the folder itself included), an entry whose
// type cannot be told (a chain of too many links, an entry gone since the listing), and with the
// probe a candidate that cannot be opened. Only a link cycle and a link to nothing stay silent.
//
// With an examiner, the candidates it asks for are opened once each and handed to it; a
// candidate that cannot be opened is then skipped under the DICOM filter as above, and kept
// without one (its send fails with its reason), without a call to the examiner.
//
// With a progress, each file appended is counted as it is found, and a stop asked for from
// another thread ends the scan at its next file or folder, with the files found until then.
void ScanFolder(std::vector<std::string>& files, std::string folder, ScanOptions& options,
                const ScanExtras& extras);
inline void ScanFolder(std::vector<std::string>& files, std::string folder, ScanOptions& options,
                       std::vector<SkippedPath>* skipped = nullptr) {
    ScanExtras extras;
    extras.skipped = skipped;
    ScanFolder(files, std::move(folder), options, extras);
}

// True when the file carries the DICOM signature: the four bytes "DICM" at offset 128. A file
// that is missing, shorter, unreadable, or not a regular file answers false. Reads 4 bytes.
bool IsDicomFile(const char* path);
inline bool IsDicomFile(const std::string& path) {
    return IsDicomFile(path.c_str());
}
// The probe's full answer for a name within an open folder, as the scan probes: 1 DICOM, 0 not
// DICOM (also a pipe, a device or a short file), or -1 when the name cannot be opened at all,
// with the system's reason in whyNot.
class COpenFolder;
int ProbeDicomFileIn(const COpenFolder& folder, const std::string& name, std::string& whyNot);

// The name test of the scan, for one name and an extension as typed.
bool MatchesExtension(const std::string& name, const std::string& extension);
