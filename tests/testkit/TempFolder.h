#pragma once

#include <cstdint>
#include <string>

// A fresh folder below the system's temporary folder ($TMPDIR), removed with everything in it
// when the object goes. Relative paths given to its methods start at the folder; each method
// makes the parent folders it needs and returns the full path. Paths are UTF-8 on every system.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder's path, without a trailing "/".
    const std::string& Root() const { return m_root; }
    std::string Path(const std::string& relative) const { return m_root + "/" + relative; }

    std::string WriteFile(const std::string& relative, const std::string& bytes) const;
    // A sparse file of `size` zero bytes: big files without using the disk.
    std::string WriteSparse(const std::string& relative, std::uint64_t size) const;
    std::string MakeDir(const std::string& relative) const;
    std::string MakeLink(const std::string& relative, const std::string& target) const;

private:
    std::string m_root;
};

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::string& path);
// Writes the bytes to a new or emptied file, making its folders.
void WriteFile(const std::string& path, const std::string& bytes);
