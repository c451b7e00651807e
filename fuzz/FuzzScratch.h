#pragma once

#include <string>

// A folder of the fuzzer's own below the system's temporary folder, made at the first call and
// removed with everything in it when the process ends normally.
const std::string& ScratchDir();
