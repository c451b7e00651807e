#include <cerrno>
#include <cstring>

#include "SupportSandbox.h"
#include "testkit/PrivateHome.h"

// The temporary folder and environment come from the shared fixture; this only adapts it.
struct SupportSandbox::Backend : TempEnvTest {
    using TempEnvTest::root;
    using TempEnvTest::SetUp;
    using TempEnvTest::TearDown;
    void TestBody() override {}
};

SupportSandbox::SupportSandbox() : m_backend(std::make_unique<Backend>()) {}
SupportSandbox::~SupportSandbox() = default;

void SupportSandbox::SetUp() {
    m_backend->SetUp();
    root = m_backend->root;
}

void SupportSandbox::TearDown() {
    m_backend->TearDown();
}

std::string SupportSandbox::MutexName(const std::string& name) const {
    return name;  // the runtime folder is private already
}

void SupportSandbox::DeleteSettingsKey(const std::string& path) {
    std::string relative = path.substr(path.find('\\') + 1);  // "Software\" is not a folder
    for (char& c : relative) {
        c = c == '\\' ? '/' : c;
    }
    // The key's values are the file A/B/C.conf, its subkeys the folder A/B/C.
    std::filesystem::remove_all(root / "config" / (relative + ".conf"));
    std::filesystem::remove_all(root / "config" / relative);
}

std::string SystemTexts::NotFound() {
    return std::strerror(ENOENT);
}
std::string SystemTexts::WrongType() {
    return std::strerror(EINVAL);
}
std::string SystemTexts::AccessDenied() {
    return std::strerror(EACCES);
}
std::string SystemTexts::BadKeyPath() {
    return std::strerror(EINVAL);
}
std::string SystemTexts::NoSuchFile() {
    return std::strerror(ENOENT);
}
std::string SystemTexts::NotAFolder() {
    return std::strerror(ENOTDIR);
}
