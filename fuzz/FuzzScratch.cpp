/*
 * Keeps the folder's path in a global that doubles as the made-already mark; mkdtemp replaces the
 * pattern's X characters in place, and a failure there aborts.
 */
#include "FuzzScratch.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

std::string g_dir;

void RemoveScratch() {
    std::error_code ignored;
    std::filesystem::remove_all(g_dir, ignored);
}

}  // namespace

const std::string& ScratchDir() {
    if (g_dir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "cirrolift-fuzz.XXXXXX");
        if (::mkdtemp(&pattern[0]) == nullptr) {
            std::abort();
        }
        g_dir = pattern;
        std::atexit(RemoveScratch);
    }
    return g_dir;
}
