#include "studymodel/DicomDirPath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <utility>

#include "support/TextRules.h"

namespace {

// realpath(3) as a string; empty when the path does not resolve.
std::string RealPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                         &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

std::string JoinComponents(const std::vector<std::string>& components) {
    std::string joined;
    for (const std::string& component : components) {
        if (!joined.empty()) {
            joined += '/';
        }
        joined += component;
    }
    return joined;
}

}  // namespace

bool IsExistingFile(const std::string& path) {
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string DicomDirFolder(const std::string& dicomDirPath) {
    const size_t slash = dicomDirPath.rfind('/');
    return slash == std::string::npos ? std::string() : dicomDirPath.substr(0, slash + 1);
}

bool SplitFileId(const std::string& fileId, std::vector<std::string>& components) {
    components.clear();
    size_t start = 0;
    for (;;) {
        const size_t end = fileId.find('\\', start);
        std::string part = fileId.substr(start, end == std::string::npos ? end : end - start);
        if (part.empty() || part == ".." || part.find('/') != std::string::npos) {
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

CDicomDirFileResolver::CDicomDirFileResolver(const std::string& dicomDirPath)
    : m_strFolder(DicomDirFolder(dicomDirPath)),
      m_strRealFolder(RealPath(m_strFolder.empty() ? "." : m_strFolder)) {}

std::string CDicomDirFileResolver::Resolve(const std::string& fileId) {
    std::vector<std::string> components;
    if (m_strRealFolder.empty() || !SplitFileId(fileId, components)) {
        return {};
    }
    std::string path = m_strFolder + JoinComponents(components);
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
            path += '/';
        }
    }
    return true;
}

bool CDicomDirFileResolver::FindComponent(const std::string& parent, const std::string& name,
                                          std::string& found) {
    if (Exists(parent + name)) {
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
    std::vector<std::string>& names = m_listings[folder];
    if (DIR* dir = opendir(folder.empty() ? "." : folder.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string entryName = entry->d_name;
            if (entryName != "." && entryName != "..") {
                names.push_back(entryName);
            }
        }
        closedir(dir);
    }
    return names;
}

bool CDicomDirFileResolver::IsInsideFolder(const std::string& path) const {
    const std::string real = RealPath(path);
    if (real.empty()) {
        return false;
    }
    const std::string prefix = m_strRealFolder == "/" ? "/" : m_strRealFolder + "/";
    return real.size() > prefix.size() && real.compare(0, prefix.size(), prefix) == 0;
}
