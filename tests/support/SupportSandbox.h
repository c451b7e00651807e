#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

// A test's private world for the support library on every platform: a fresh settings store
// (on POSIX a temporary HOME and XDG folders, on Windows a private HKEY_CURRENT_USER), a
// private temporary folder `root`, and mutex names that no other test process shares.
class SupportSandbox : public ::testing::Test {
protected:
    SupportSandbox();
    ~SupportSandbox() override;
    void SetUp() override;
    void TearDown() override;

    // `name` made private to this test process: on Windows mutex names are session-wide.
    std::string MutexName(const std::string& name) const;
    // Removes the settings key behind any open object, as another program could.
    void DeleteSettingsKey(const std::string& path);

    std::filesystem::path root;

private:
    struct Backend;
    std::unique_ptr<Backend> m_backend;
};

// The system's own texts for the outcomes that both settings backends share.
struct SystemTexts {
    static std::string NotFound();      // a value or key that does not exist
    static std::string WrongType();     // a value of the other type
    static std::string AccessDenied();  // a write through a key opened without create
    static std::string BadKeyPath();    // an empty key path
    // For the file-system calls, as one line.
    static std::string NoSuchFile();  // a path that leads nowhere
    static std::string NotAFolder();  // a file opened as a folder
};
