#pragma once

#include <string>

// The name under which a file is registered: its name without the folder and without the last
// extension. "/studies/CT/IM0001.dcm" gives "IM0001", "a.b.dcm" gives "a.b", a name without a
// dot is kept whole, and ".dcm" gives the empty name. The folder ends at the system's
// separators: '\' and '/' on Windows, '/' alone elsewhere, where "a\b.dcm" is one name.
std::string FileBaseName(const std::string& path);
