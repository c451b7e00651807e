#pragma once

#include <string>

// The tail that stands for a whole mutex name when the name is too long for the system's
// limit: "~" and 16 hex digits of a hash of every byte, so two long names that share a prefix
// still name two mutexes. Each backend keeps a prefix of the name before it.
std::string MutexNameHashTail(const std::string& name);
