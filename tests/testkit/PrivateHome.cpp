#include "testkit/PrivateHome.h"

#include <stdlib.h>

namespace fs = std::filesystem;

ScopedEnv::ScopedEnv(std::string name, const std::string& value) : m_name(std::move(name)) {
    if (const char* old = getenv(m_name.c_str())) {
        m_old = old;
    }
    setenv(m_name.c_str(), value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (m_old) {
        setenv(m_name.c_str(), m_old->c_str(), 1);
    } else {
        unsetenv(m_name.c_str());
    }
}

PrivateHome::PrivateHome() {
    fs::create_directories(ConfigDir());
    fs::create_directories(RuntimeDir());
    // A runtime folder must be the user's alone, or the named mutexes refuse it.
    fs::permissions(RuntimeDir(), fs::perms::owner_all);
    m_env.push_back(std::make_unique<ScopedEnv>("HOME", Root()));
    m_env.push_back(std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", ConfigDir()));
    m_env.push_back(std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", RuntimeDir()));
    // The history of runs is made on first use, below here.
    m_env.push_back(std::make_unique<ScopedEnv>("XDG_DATA_HOME", DataDir()));
}

PrivateHome::~PrivateHome() = default;
