#pragma once

#include <cstdint>
#include <string>

class CReadFile;

// The few attributes of one file's DICOM header that tell a person whose images these are.
// Texts are the values as stored (converted to UTF-8 when the file names another character
// set); a missing or unreadable attribute is empty.
struct DicomHeader {
    std::string strPatientName;
    std::string strPatientId;
    std::string strBirthDate;
    std::string strStudyDate;
    std::string strStudyDescription;
    std::string strModality;
    std::string strStudyUid;
    std::string strSeriesUid;
};

// What reading a file's header found.
enum class HeaderRead {
    NotDicom,  // no "DICM" at offset 128: not a DICOM file (as the probe says)
    Dicom,     // a DICOM file; the header holds what could be read of it
};

// Reads the header of an open file of `size` bytes: the signature first, then the attributes
// up to the pixel data, whose bytes are never read. Damaged or cut-off data gives whatever was
// read before the fault. One read covers the signature and a usual header; a longer header
// takes further reads of the same open file.
HeaderRead ReadDicomHeader(CReadFile& file, std::uint64_t size, DicomHeader& header);
