#pragma once

#include <string>

// One plain GET to a http://127.0.0.1:PORT/... URL with a bounded wait; the answer's body, or
// empty when there was none.
std::string HttpGet(const std::string& url);
