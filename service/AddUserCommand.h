#pragma once

#include <cstddef>

#include <string>

#include "DataStore.h"

// `adduser NAME`: reads the password from standard input (without echo on a terminal) and
// stores only its hash. Returns the process exit code.
int RunAddUser(DataStore& store, const std::string& name);

// Names are stored and compared as bytes; control characters would only confuse logs and pages.
bool IsAcceptableUserName(const std::string& name);

// No account name is longer: a login with a longer one cannot be right.
constexpr std::size_t kMaxAccountNameBytes = 128;
