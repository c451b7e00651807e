/*
 * Turns the backslash-separated file IDs of one DICOMDIR into paths of existing files below its
 * folder. Resolve splits an ID, tries the path as written, falls back to a folder-by-folder search
 * that ignores letter case, and last compares link-resolved paths so that a file elsewhere is not
 * returned. Folder listings stay in the resolver, so later IDs reuse them and names added on disk
 * afterwards go unseen.
 */
#include "studymodel/DicomDirPath.h"

#include <algorithm>
#include <utility>

#include "support/FileSystem.h"
#include "support/TextRules.h"

namespace {

std::string JoinComponents(const std::vector<std::string>& components) {
    std::string joined;
    for (const std::string& component : components) {
        if (!joined.empty()) {
            joined += kPathSeparator;
        }
        joined += component;
    }
    return joined;
}

}  // namespace

bool IsExistingFile(const std::string& path) {
    return IsRegularFile(path);
}

std::string DicomDirFolder(const std::string& dicomDirPath) {
    const auto separator =
        std::find_if(dicomDirPath.rbegin(), dicomDirPath.rend(), &IsPathSeparator);
    // The base of a reverse iterator lies one past the separator it found, so the separator is
    // kept: "/cd/DICOMDIR" gives "/cd/". Without a separator the base is begin() and the result is
    // empty.
    return std::string(dicomDirPath.begin(), separator.base());
}

bool SplitFileId(const std::string& fileId, std::vector<std::string>& components) {
    components.clear();
    size_t start = 0;
    for (;;) {
        const size_t end = fileId.find('\\', start);
        std::string part = fileId.substr(start, end == std::string::npos ? end : end - start);
        // An empty part covers an empty ID, a leading or doubled backslash and a trailing one: for
        // "A\" the second pass starts at the end of the text, where substr still gives an empty
        // string.
        if (part.empty() || part == ".." ||
            std::any_of(part.begin(), part.end(), &IsPathSeparator)) {
            components.clear();
            return false;
        }
        components.push_back(std::move(part));
        if (end == std::string::npos) {
            return true;
        }
        start = end + 1;
    }
}

// The real folder is computed from m_strFolder, so that member must stay declared first. An empty
// folder means the current directory, hence ".".
CDicomDirFileResolver::CDicomDirFileResolver(const std::string& dicomDirPath)
    : m_strFolder(DicomDirFolder(dicomDirPath)),
      m_strRealFolder(ResolvedPath(m_strFolder.empty() ? "." : m_strFolder)) {}

std::string CDicomDirFileResolver::Resolve(const std::string& fileId) {
    std::vector<std::string> components;
    if (m_strRealFolder.empty() || !SplitFileId(fileId, components)) {
        return {};
    }
    std::string path = m_strFolder + JoinComponents(components);
    // The case search overwrites path and may leave it half built when it fails; found is then
    // false and path is dropped.
    const bool found =
        IsExistingFile(path) || (MatchLetterCase(components, path) && IsExistingFile(path));
    return found && IsInsideFolder(path) ? path : std::string();
}

bool CDicomDirFileResolver::MatchLetterCase(const std::vector<std::string>& components,
                                            std::string& path) {
    path = m_strFolder;
    for (size_t i = 0; i < components.size(); ++i) {
        std::string name;
        if (!FindComponent(path, components[i], name)) {
            return false;
        }
        path += name;
        if (i + 1 < components.size()) {
            path += kPathSeparator;
        }
    }
    return true;
}

bool CDicomDirFileResolver::FindComponent(const std::string& parent, const std::string& name,
                                          std::string& found) {
    // A name that exists as written wins without a listing, even when others differ from it only
    // in case.
    if (PathExists(parent + name)) {
        found = name;
        return true;
    }
    // Several names that differ only in letter case leave no way to tell which one was meant.
    int matches = 0;
    for (const std::string& entry : ListFolder(parent)) {
        if (EqualsNoCase(entry, name)) {
            found = entry;
            ++matches;
        }
    }
    return matches == 1;
}

const std::vector<std::string>& CDicomDirFileResolver::ListFolder(const std::string& folder) {
    auto it = m_listings.find(folder);
    if (it != m_listings.end()) {
        return it->second;
    }
    // References to map elements survive later insertions, so a returned listing stays valid while
    // more folders are added.
    return m_listings[folder] = FolderNames(folder);
}

bool CDicomDirFileResolver::IsInsideFolder(const std::string& path) const {
    const std::string real = ResolvedPath(path);
    if (real.empty()) {
        return false;
    }
    // A root ("/", "C:\") ends in its separator already.
    const std::string prefix = IsPathSeparator(m_strRealFolder.back())
                                   ? m_strRealFolder
                                   : m_strRealFolder + kPathSeparator;
    // The prefix ends in a separator so that folder "/cd" does not accept "/cd2/x". The size test
    // rules out a path equal to the prefix itself.
    return real.size() > prefix.size() && real.compare(0, prefix.size(), prefix) == 0;
}
