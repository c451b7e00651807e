#include "scan/FolderScan.h"
#include "support/TextRules.h"

namespace {

bool IsContinuationByte(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// * matches any run of bytes, ? one character (a whole UTF-8 sequence); every other byte matches
// itself with ASCII letters folded. Iterative, backtracking to the last * only, so it is linear
// in practice and never recursive.
bool WildcardMatch(const std::string& pattern, const std::string& name) {
    size_t p = 0;
    size_t n = 0;
    size_t starP = std::string::npos;
    size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            ++n;
            while (n < name.size() && IsContinuationByte(name[n])) {
                ++n;
            }
        } else if (p < pattern.size() && ToLowerAscii(pattern[p]) == ToLowerAscii(name[n])) {
            ++p;
            ++n;
        } else if (starP != std::string::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

bool HasWildcard(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

}  // namespace

bool MatchesExtension(const std::string& name, const std::string& extension) {
    if (extension == "*") {
        return true;
    }
    if (!HasWildcard(extension)) {
        // The common case, without the matcher: the name ends in "." and the extension.
        const size_t tail = extension.size() + 1;
        if (name.size() < tail || name[name.size() - tail] != '.') {
            return false;
        }
        const char* end = name.data() + name.size() - extension.size();
        for (size_t i = 0; i < extension.size(); ++i) {
            if (ToLowerAscii(end[i]) != ToLowerAscii(extension[i])) {
                return false;
            }
        }
        return true;
    }
    return WildcardMatch("*." + extension, name);
}
