#pragma once

// What a terminal program does before anything else, one backend per platform.

#include <string>
#include <vector>

// The program's arguments in UTF-8, its own name first. On POSIX that is argv as given; on
// Windows the command line is read again in UTF-16, since the narrow argv is in the ANSI code
// page, which cannot spell every file name.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Lets a console show the program's UTF-8 output as UTF-8: on Windows a console that any
// standard stream writes to is switched to the UTF-8 code page until the program ends. Nothing to
// do on POSIX, nor for a file or a pipe.
void PrepareConsoleOutput();
