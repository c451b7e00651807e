#pragma once

#include <string>

// The C library's atoi rule: leading white space skipped, an optional sign, then the leading
// decimal digits; no digits give 0. A value beyond the 32-bit range is held at the nearest
// limit instead of wrapping.
int LeadingInteger(const std::string& text);
