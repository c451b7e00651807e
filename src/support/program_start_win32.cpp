#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdlib>
#include <cwchar>

#include "support/ProgramStart.h"
#include "support/Win32Text.h"

namespace {

UINT g_savedOutputPage = 0;

void PutOutputPageBack() {
    SetConsoleOutputCP(g_savedOutputPage);
}

bool WritesToConsole(DWORD stream) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream), &mode) != 0;
}

}  // namespace

std::vector<std::string> ProgramArguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) {
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        arguments.push_back(Utf8FromWide(wide[i], std::wcslen(wide[i])));
    }
    LocalFree(wide);
    return arguments;
}

// The console's code page belongs to the console, which the shell that started the program
// shares, so the one it had comes back when the program ends.
void PrepareConsoleOutput() {
    if (!WritesToConsole(STD_OUTPUT_HANDLE) && !WritesToConsole(STD_ERROR_HANDLE)) {
        return;
    }
    g_savedOutputPage = GetConsoleOutputCP();
    if (g_savedOutputPage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        std::atexit(&PutOutputPageBack);
    }
}
