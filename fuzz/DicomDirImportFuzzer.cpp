// The DICOMDIR import as the window and cirrolift-upload use it: whatever the file holds, the
// import returns with a patient list and nothing thrown, crashed or leaked.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzScratch.h"
#include "studymodel/DicomDirImport.h"
#include "studymodel/PatientList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = ScratchDir() + "/DICOMDIR";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::abort();
    }
    CPatientList list;
    if (!ImportDicomDir(path, list)) {
        std::abort();  // the file exists, so the import must have read it or found it unreadable
    }
    return 0;
}
