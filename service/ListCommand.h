#pragma once

#include <string>

#include "DataStore.h"

// `list [CODE]`: every access code with its files' count and size, or one code's files, as a
// table for people or as JSON for scripts. Returns the process exit code.
int RunList(DataStore& store, const std::string& code, bool json);
