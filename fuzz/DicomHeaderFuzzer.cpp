// The header reader of the upload summary, as the folder scan drives it: whatever the file
// holds, the reader returns with a verdict and the texts it could read, and nothing thrown,
// crashed, leaked or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzScratch.h"
#include "studymodel/DicomHeader.h"
#include "support/FileSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = ScratchDir() + "/image.dcm";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(data, 1, size, out) != size || std::fclose(out) != 0) {
        std::abort();
    }
    CReadFile file(path);
    FileKind kind = FileKind::Other;
    std::uint64_t measured = 0;
    if (!file.Measure(kind, measured) || measured != size) {
        std::abort();
    }
    DicomHeader header;
    const HeaderRead read = ReadDicomHeader(file, measured, header);
    // The verdict is the probe's: "DICM" at offset 128, nothing else.
    const bool signature =
        size >= 132 && std::string(reinterpret_cast<const char*>(data) + 128, 4) == "DICM";
    if ((read == HeaderRead::Dicom) != signature) {
        std::abort();
    }
    return 0;
}
