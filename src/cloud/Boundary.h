#pragma once

#include <string>

// A fresh multipart boundary made from a new GUID; the fixed fallback when none can be made.
std::string MakeBoundary();
