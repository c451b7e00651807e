#pragma once

#include <string>

class CPatientList;

// Rebuilds the record tree of the DICOMDIR at path inside list: one patient per first-level
// record (with one case), a study per second-level record, a series per third-level record and
// a document per fourth-level record. Missing UIDs and series numbers are generated; PR series
// are left out. False only when path names no existing file (the list is then untouched); a
// file that is no readable DICOMDIR gives an empty list and true. Shows and prints nothing.
bool ImportDicomDir(const std::string& path, CPatientList& list);
