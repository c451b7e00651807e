#pragma once

#include <string>
#include <utility>
#include <vector>

// One directory record for a test DICOMDIR: its type ("PATIENT", "STUDY", "SERIES", "IMAGE"),
// its attributes by DICOM keyword, and its lower-level records.
struct TestRecord {
    std::string type;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<TestRecord> children;
};

// Writes a DICOMDIR holding exactly the given first-level records, complete or not. dcmmkdir
// refuses records that miss required attributes, and some tests need just those. False when
// DCMTK could not write the file.
bool WriteTestDicomDir(const std::string& path, const std::vector<TestRecord>& records);
