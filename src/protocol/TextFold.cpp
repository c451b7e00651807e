/*
 * Folds A to Z alone and compares on the folded bytes; bytes of UTF-8 sequences pass through
 * untouched.
 */
#include "protocol/TextFold.h"

#include <algorithm>

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string FoldAscii(const std::string& text) {
    std::string folded = text;
    for (char& c : folded) {
        c = FoldAscii(c);
    }
    return folded;
}

bool LessFolded(const std::string& a, const std::string& b) {
    // Compare as unsigned bytes so that UTF-8 sorts after ASCII everywhere.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldAscii(x)) < static_cast<unsigned char>(FoldAscii(y));
    });
}

bool EqualFolded(const std::string& a, const std::string& b) {
    // Folding never changes the length, so differing sizes settle the answer before two folded
    // copies are made.
    return a.size() == b.size() && FoldAscii(a) == FoldAscii(b);
}
