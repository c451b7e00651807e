#include <cstring>

#include "scan/FolderScan.h"
#include "support/FileSystem.h"

namespace {

constexpr std::uint64_t kSignatureOffset = 128;
constexpr char kSignature[4] = {'D', 'I', 'C', 'M'};

// The file is opened without waiting, so a named pipe or a device among the files can never
// stall the scan; its read then fails and it is simply not DICOM.
int ProbeOpened(CReadFile file, std::string& whyNot) {
    if (!file.IsOpen()) {
        whyNot = file.GetErrorText();
        return -1;
    }
    char bytes[sizeof kSignature];
    const long long got = file.ReadAt(bytes, sizeof bytes, kSignatureOffset);
    return got == static_cast<long long>(sizeof bytes) &&
                   std::memcmp(bytes, kSignature, sizeof bytes) == 0
               ? 1
               : 0;
}

}  // namespace

bool IsDicomFile(const char* path) {
    std::string whyNot;
    return path != nullptr && *path != '\0' && ProbeOpened(CReadFile(path), whyNot) == 1;
}

int ProbeDicomFileIn(const COpenFolder& folder, const std::string& name, std::string& whyNot) {
    return ProbeOpened(folder.OpenFile(name), whyNot);
}
