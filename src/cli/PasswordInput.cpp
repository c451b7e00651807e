#include "cli/PasswordInput.h"

#include <cstdio>
#include <cstdlib>

#include "cli/CliTexts.h"
#include "support/Console.h"

std::string ReadAccountPassword() {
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
        for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin)) {
            password.push_back(static_cast<char>(c));
        }
    }
    std::fputc('\n', stderr);
    return password;
}
