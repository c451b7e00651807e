#pragma once

#include <string>
#include <vector>

#include "support/Prompter.h"

// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The folder's path, without a trailing "/".
    const std::string& Path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// The folder the fixture script wrote its DICOMDIRs into ("basic", "lower"), made once per test
// process; empty when the script failed.
const std::string& DicomDirFixtures();

// Writes text to a new file, making its folders.
void WriteTextFile(const std::string& path, const std::string& text);

// Answers every question the same way and keeps what it was shown.
class ScriptedPrompter : public Prompter {
public:
    explicit ScriptedPrompter(bool answer) : m_bAnswer(answer) {}
    void Inform(const std::string& text) override { informed.push_back(text); }
    bool Confirm(const std::string& text) override {
        asked.push_back(text);
        return m_bAnswer;
    }

    std::vector<std::string> informed;
    std::vector<std::string> asked;

private:
    bool m_bAnswer;
};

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
    TempDir m_dir;
    int m_nSavedFd = -1;
};
