#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "testkit/TempFolder.h"

// One environment variable set while the object lives; its previous value (or its absence) comes
// back when it goes.
class ScopedEnv {
public:
    ScopedEnv(std::string name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::optional<std::string> m_old;
};

// While it lives, HOME, XDG_CONFIG_HOME, XDG_RUNTIME_DIR and XDG_DATA_HOME name a fresh temporary
// folder (with config/, a private runtime/ and data/ below it), so that no test touches the real
// user's settings or runtime files. The previous values come back when it goes.
class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::string& Root() const { return m_folder.Root(); }
    std::string ConfigDir() const { return m_folder.Path("config"); }
    std::string RuntimeDir() const { return m_folder.Path("runtime"); }
    // Not made in advance: the program makes it as it would in a new home.
    std::string DataDir() const { return m_folder.Path("data"); }

private:
    TempFolder m_folder;
    std::vector<std::unique_ptr<ScopedEnv>> m_env;
};

// A test with a private home of its own, at `root`.
class TempEnvTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_home = std::make_unique<PrivateHome>();
        root = m_home->Root();
    }
    void TearDown() override { m_home.reset(); }

    std::filesystem::path root;

private:
    std::unique_ptr<PrivateHome> m_home;
};
