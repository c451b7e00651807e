#include "testkit/TerminalChild.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace {

void ApplyEnvironment(const std::vector<std::string>& env) {
    for (const std::string& entry : env) {
        const size_t equals = entry.find('=');
        if (equals == std::string::npos) {
            ::unsetenv(entry.c_str());
        } else {
            ::setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
        }
    }
}

// In the child: a session of its own, the terminal as its controlling one and its standard
// streams, then the program.
[[noreturn]] void StartOnTerminal(const char* terminal, const std::vector<std::string>& argv,
                                  const std::vector<std::string>& env) {
    ::setsid();
    const int fd = ::open(terminal, O_RDWR);  // a session leader's first terminal controls it
    if (fd < 0) {
        ::_exit(126);
    }
    ::dup2(fd, STDIN_FILENO);
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
    if (fd > STDERR_FILENO) {
        ::close(fd);
    }
    ApplyEnvironment(env);
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

}  // namespace

TerminalChild::TerminalChild(const std::vector<std::string>& argv,
                             const std::vector<std::string>& env) {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    const std::string terminal = ::ptsname(m_master);
    m_terminal = ::open(terminal.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_terminal < 0) {
        throw std::runtime_error("cannot open " + terminal);
    }
    m_pid = ::fork();
    if (m_pid == 0) {
        StartOnTerminal(terminal.c_str(), argv, env);
    }
}

TerminalChild::~TerminalChild() {
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    ::close(m_terminal);
    ::close(m_master);
}

bool TerminalChild::WaitForOutput(const std::string& text, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (m_output.find(text) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd ready{m_master, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[512];
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got > 0) {
            m_output.append(buffer, static_cast<size_t>(got));
        }
    }
    return true;
}

void TerminalChild::Type(const std::string& keys) {
    (void)!::write(m_master, keys.data(), keys.size());
}

void TerminalChild::Signal(int signal) {
    if (m_pid > 0) {
        ::kill(m_pid, signal);
    }
}

int TerminalChild::Wait(std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return -1;  // the destructor kills it
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool TerminalChild::EchoIsOn() const {
    termios settings{};
    return ::tcgetattr(m_terminal, &settings) == 0 && (settings.c_lflag & ECHO) != 0;
}

bool TerminalChild::WaitForEcho(bool on, std::chrono::seconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (EchoIsOn() != on) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
