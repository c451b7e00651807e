/*
 * Strips the folder before the extension, so a dot in a folder name cuts nothing: "/a.b/c" gives
 * "c".
 */
#include "upload/FileBaseName.h"

#include "support/FileSystem.h"

std::string FileBaseName(const std::string& path) {
    std::string name = LastPathPart(path);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    return name;
}
