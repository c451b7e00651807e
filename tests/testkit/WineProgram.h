#pragma once

// Windows programs run by wine from a Linux test, in the wine prefix the environment names
// (WINEPREFIX; WINELOADER names wine itself, else "wine" on PATH).
//
//   RunUnderWine({exe, "--file", WindowsPath(tree.Path("IM1.dcm"))})
//   RunUnderWine({"reg", "add", "HKCU\\Software\\...", "/v", "Name", "/d", "value", "/f"})

#include <string>
#include <vector>

#include "testkit/ChildProcess.h"

// A Linux path as a Windows program sees it on wine's drive Z:, the root folder.
std::string WindowsPath(const std::string& path);

// Runs argv[0] (a Windows path or a program wine knows, such as reg or msiexec) under wine.
// Standard output and error come back with the Windows line ends (CR LF) made plain LF.
ProgramRun RunUnderWine(std::vector<std::string> argv, const std::vector<std::string>& env = {},
                        const std::string& input = std::string());
