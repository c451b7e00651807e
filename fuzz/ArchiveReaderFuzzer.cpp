// The patient list archive reader: any bytes load into a list or stop at an error, and a list
// that loaded writes out again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "studymodel/Archive.h"
#include "studymodel/PatientList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    CPatientList list;
    if (ReadPatientListArchive(bytes, list) == ArchiveStatus::kOk) {
        WritePatientListArchive(list);
    }
    return 0;
}
