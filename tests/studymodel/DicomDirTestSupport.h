#pragma once

#include <string>
#include <vector>

#include "testkit/ScriptedPrompter.h"
#include "testkit/TempFolder.h"

// The folder the fixture script wrote its DICOMDIRs into ("basic", "lower"), made once per test
// process; empty when the script failed.
const std::string& DicomDirFixtures();

// Collects what is written to the process's standard error while it lives.
class StderrCapture {
public:
    StderrCapture();
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Stops collecting and gives what was written.
    std::string Finish();

private:
    TempFolder m_dir;
    int m_nSavedFd = -1;
};
