#pragma once

#include <map>
#include <string>
#include <vector>

// True when path names a regular file that exists (not a folder, a device or a pipe).
bool IsExistingFile(const std::string& path);

// The folder part of a DICOMDIR path, up to and including its last separator ("/", and "\\" on
// Windows); empty when the path has no folder part, so that file IDs are taken relative to the
// current directory.
std::string DicomDirFolder(const std::string& dicomDirPath);

// Splits a file ID ("IMAGES\IM000001") at its backslashes. False when the ID could name a
// file outside the DICOMDIR's folder: an absolute ID, an empty or ".." component, or a
// component that holds a separator of the platform's own ("/").
bool SplitFileId(const std::string& fileId, std::vector<std::string>& components);

// Turns the file IDs of one DICOMDIR into the paths of the files they name. DICOMDIRs are
// written for case-insensitive media, so a component that does not exist as written is
// matched against its folder's names without regard to letter case; each folder is read at
// most once per resolver. A file counts only when it resolves, symbolic links included, to a
// regular file inside the DICOMDIR's folder: a crafted DICOMDIR must never hand out a file
// from elsewhere on the disk.
class CDicomDirFileResolver {
public:
    explicit CDicomDirFileResolver(const std::string& dicomDirPath);

    // The path to open for the file ID (the DICOMDIR's folder as given, then the components
    // joined by the platform's separator), or empty when it names no file inside the folder.
    std::string Resolve(const std::string& fileId);

private:
    // Rebuilds path component by component, each as written or else by letter case.
    bool MatchLetterCase(const std::vector<std::string>& components, std::string& path);
    bool FindComponent(const std::string& parent, const std::string& name, std::string& found);
    const std::vector<std::string>& ListFolder(const std::string& folder);
    bool IsInsideFolder(const std::string& path) const;

    std::string m_strFolder;      // as given, empty or ending in a separator
    std::string m_strRealFolder;  // the folder with every link resolved; empty if it has none
    std::map<std::string, std::vector<std::string>> m_listings;
};
