#include <gtest/gtest.h>

#include "upload/FileBaseName.h"

namespace {

// The name a file is registered under. Windows ends a folder at '\' as well as at '/'; POSIX
// only at '/', where '\' is an ordinary character of a name.
struct BaseNameCase {
    const char* what;
    const char* path;
    const char* posix;
    const char* windows;
};

const BaseNameCase kBaseNameCases[] = {
    {"folders and an extension", "/studies/CT/IM0001.dcm", "IM0001", "IM0001"},
    {"the last extension only", "a.b.dcm", "a.b", "a.b"},
    {"no extension", "cd/IMAGES/IM1", "IM1", "IM1"},
    {"an extension alone", "study/.dcm", "", ""},
    {"a backslash", "a\\b.dcm", "a\\b", "b"},
    {"a drive path", "C:\\studies\\CT\\IM1.dcm", "C:\\studies\\CT\\IM1", "IM1"},
    {"both separators", "Z:/tmp\\x\\IM2.dcm", "tmp\\x\\IM2", "IM2"},
    {"a dot in a folder's name", "v1.2\\IM3", "v1", "IM3"},
    {"a non-ASCII folder",
     "m\xC3\xA9"
     "dias\\IM4.dcm",
     "m\xC3\xA9"
     "dias\\IM4",
     "IM4"},
    {"a trailing separator", "study\\", "study\\", ""},
};

TEST(FileBaseNameTest, EndsTheFolderAtTheSystemsSeparators) {
    for (const BaseNameCase& c : kBaseNameCases) {
#ifdef _WIN32
        const char* expected = c.windows;
#else
        const char* expected = c.posix;
#endif
        EXPECT_EQ(FileBaseName(c.path), expected) << c.what;
    }
}

}  // namespace
