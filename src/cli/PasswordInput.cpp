#include "cli/PasswordInput.h"

#include <cstdio>
#include <cstdlib>

#include "cli/CliTexts.h"
#include "support/Console.h"

std::string ReadAccountPassword(const std::atomic<bool>* cancel) {
    if (const char* fromEnvironment = std::getenv(kCliPasswordVariable)) {
        return fromEnvironment;
    }
    if (!IsConsoleInput()) {
        return std::string();
    }
    std::fputs(kCliPasswordPrompt, stderr);
    std::fflush(stderr);
    std::string password;
    {
        CConsoleEchoOff echoOff;
        // A Ctrl-C that came just before the read began would find nothing to interrupt: the
        // flag it set is looked at while no line has come.
        constexpr std::chrono::milliseconds kSlice{100};
        while (!WaitForConsoleInput(kSlice)) {
            if (cancel != nullptr && cancel->load()) {
                std::fputc('\n', stderr);
                return std::string();
            }
        }
        for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin)) {
            password.push_back(static_cast<char>(c));
        }
    }
    std::fputc('\n', stderr);
    return password;
}
