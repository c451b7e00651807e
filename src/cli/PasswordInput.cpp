#include "cli/PasswordInput.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "cli/CancelOnSignal.h"
#include "cli/CliTexts.h"

namespace {

// Turns the terminal's echo off for its lifetime and puts it back however the read ends.
class EchoOff {
public:
    explicit EchoOff(int fd) : m_fd(fd) {
        if (::tcgetattr(fd, &m_saved) == 0) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            // Known to the Ctrl-C handler first, so that no moment leaves echo off for good.
            RememberTerminalForSignals(fd, &m_saved);
            m_bChanged = ::tcsetattr(fd, TCSAFLUSH, &quiet) == 0;
        }
    }
    ~EchoOff() {
        if (m_bChanged) {
            ::tcsetattr(m_fd, TCSAFLUSH, &m_saved);
        }
        ForgetTerminalForSignals();
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int m_fd;
    termios m_saved{};
    bool m_bChanged = false;
};

}  // namespace

std::string ReadAccountPassword() {
    if (const char* fromEnvironment = std::getenv(kCliPasswordVariable)) {
        return fromEnvironment;
    }
    if (!::isatty(STDIN_FILENO)) {
        return std::string();
    }
    std::fputs(kCliPasswordPrompt, stderr);
    std::fflush(stderr);
    std::string password;
    {
        EchoOff echoOff(STDIN_FILENO);
        for (int c = std::fgetc(stdin); c != EOF && c != '\n'; c = std::fgetc(stdin)) {
            password.push_back(static_cast<char>(c));
        }
    }
    std::fputc('\n', stderr);
    return password;
}
