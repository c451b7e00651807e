// Linked into every study-model test binary: the patient lists' named mutexes live in a private
// temporary runtime folder, never in the real user's, and no settings of the user are seen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

class PrivateRuntimeEnv : public ::testing::Environment {
public:
    void SetUp() override {
        char templ[] = "/tmp/cirrolift-studymodel-test-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        m_root = templ;
        std::filesystem::create_directories(m_root / "config");
        std::filesystem::create_directories(m_root / "runtime");
        std::filesystem::permissions(m_root / "runtime", std::filesystem::perms::owner_all);
        setenv("HOME", m_root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (m_root / "runtime").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

private:
    std::filesystem::path m_root;
};

const ::testing::Environment* const kEnv =
    ::testing::AddGlobalTestEnvironment(new PrivateRuntimeEnv);

}  // namespace
