// The peer of the DICOM probe in the folder scan benchmark: reads NUL-separated paths from
// standard input (as `find -print0` writes them) and prints each one whose 4 bytes at offset 128
// are "DICM". One open, one pread and one close per file, as the scan does.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

int main() {
    std::string path;
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
        if (c != '\0') {
            path.push_back(static_cast<char>(c));
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            char bytes[4];
            if (::pread(fd, bytes, 4, 128) == 4 && std::memcmp(bytes, "DICM", 4) == 0) {
                std::printf("%s\n", path.c_str());
            }
            ::close(fd);
        }
        path.clear();
    }
    return 0;
}
