/*
 * Before a test a fresh directory tree is made and the environment is pointed into it; afterwards
 * the tree is deleted, while the variables keep their values until the next SetUp overwrites them.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// A private temporary folder that stands in for HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR, so
// that no test touches the real user's settings or runtime files.
class TempEnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char templ[] = "/tmp/cirrolift-support-test-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        root = templ;
        std::filesystem::create_directories(root / "config");
        std::filesystem::create_directories(root / "runtime");
        // Mode 0700, as the XDG base directory specification demands of the runtime directory.
        std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    }
    void TearDown() override {
        // With an error_code remove_all reports failure through it, so a failed cleanup does not
        // throw out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    static std::string ReadFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void WriteFile(const std::filesystem::path& path, const std::string& content) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }

    std::filesystem::path root;
};
