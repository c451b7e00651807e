#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "testkit/TempFolder.h"

// Test files that are DICOM, or look like it: one maker for every test.
//
// Bytes that look like DICOM to whoever only sniffs them (a content-type probe, a transfer): 128
// zero bytes, "DICM", then `tail` bytes of filler, and no header to read. For a header, a
// summary or a DICOMDIR use the real files below.
std::string DicomLikeBytes(std::size_t tail = 12);

// A real DICOM file (preamble, "DICM", meta header, data set) made with DCMTK's dump2dcm at
// `relative` in the folder. Returns its full path; throws when the tool fails.
std::string MakeDicom(const TempFolder& folder, const std::string& relative,
                      const std::string& patientName = "DOE^JOHN");

// The header of a made file; an empty text leaves the attribute out, and empty UIDs and ID are
// made up for each file.
struct DicomFields {
    std::string patientName = "DOE^JOHN";
    std::string patientId;
    std::string birthDate;
    std::string studyDate = "20240101";
    std::string studyDescription;
    std::string modality = "OT";
    std::string studyUid;
    std::string seriesUid;
    std::string pixelBytes;    // pixel data (7FE0,0010) to append, when not empty
    std::string privateBytes;  // a private value before the patient's attributes, when not empty
};
std::string MakeDicom(const TempFolder& folder, const std::string& relative,
                      const DicomFields& fields);

// A DICOMDIR in `relative`, made with DCMTK's dcmmkdir, naming one image per patient:
// relative/IMAGES/IM1, IM2, ... in the order given. Returns the DICOMDIR's path.
std::string MakeDicomDir(const TempFolder& folder, const std::string& relative,
                         const std::vector<std::string>& patients);
