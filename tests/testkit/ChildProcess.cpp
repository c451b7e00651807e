/*
 * Runs programs through fork and exec, and collects their output and exit code over pipes.
 * RunProgram takes one from start to end, while ChildProcess keeps one running and hands out its
 * output line by line. Both use Exec for the child's side and ExitCode for the result. The pipes
 * are close-on-exec, so that a program started meanwhile does not inherit a write end and hold
 * back the end of the output.
 */
#include "testkit/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <thread>

namespace {

// In the child, after fork: the descriptors, the environment changes, then the program.
[[noreturn]] void Exec(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                       int in, int out, int err) {
    // A negative number leaves that stream as the test has it. The copies made by dup2 stay open
    // across exec, while the close-on-exec originals go away.
    if ((in >= 0 && dup2(in, STDIN_FILENO) < 0) || (out >= 0 && dup2(out, STDOUT_FILENO) < 0) ||
        (err >= 0 && dup2(err, STDERR_FILENO) < 0)) {
        _exit(127);
    }
    // The test ignores SIGPIPE, and an ignored signal is inherited across exec: the program
    // starts with the default, as it would from a shell, so that its own handling is what runs.
    signal(SIGPIPE, SIG_DFL);
    for (const std::string& change : env) {
        // The first equals sign splits, so "A=b=c" sets A to "b=c", and "A=" sets it to an empty
        // value instead of removing it.
        const size_t equals = change.find('=');
        if (equals == std::string::npos) {
            unsetenv(change.c_str());
        } else {
            setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
        }
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only when execvp fails. 127 is what a shell returns for a command it cannot find,
    // and _exit keeps the copied test process from running its exit handlers.
    _exit(127);
}

int ExitCode(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& input, std::chrono::seconds timeout) {
    ProgramRun run;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        return run;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        Exec(argv, env, in[0], out[1], err[1]);
    }
    // The parent must give up the child's ends: while it held a write end itself, reading would
    // not come to an end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Writing to a program that has stopped reading then fails with an error, handled below,
    // instead of ending the test. The setting stays for the whole process, which is why Exec puts
    // the default back.
    signal(SIGPIPE, SIG_IGN);

    size_t written = 0;
    int inFd = in[1];
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool outOpen = true, errOpen = true;
    // Runs until both outputs are closed, not until the program exits, so a descendant that
    // inherited them can keep it going up to the deadline.
    while (outOpen || errOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // poll skips an entry whose descriptor is negative and reports no events for it, so closed
        // streams can keep their places and the indexes below stay fixed.
        pollfd fds[3] = {{outOpen ? out[0] : -1, POLLIN, 0},
                         {errOpen ? err[0] : -1, POLLIN, 0},
                         {inFd, POLLOUT, 0}};
        if (poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        char buffer[65536];
        for (int i = 0; i < 2; ++i) {
            // A hang-up can be reported while data is still in the pipe. The stream therefore
            // counts as closed only when read returns nothing more.
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
                if (got > 0) {
                    (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(got));
                } else {
                    (i == 0 ? outOpen : errOpen) = false;
                }
            }
        }
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t put = write(inFd, input.data() + written, input.size() - written);
            if (put > 0) {
                written += static_cast<size_t>(put);
            }
            if (put <= 0 || written == input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0) {
        close(inFd);
    }
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    run.exitCode = ExitCode(status);
    return run;
}

int WaitForExit(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        // waitpid offers no time limit, so the state is polled in short steps.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ExitCode(status);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& errorFile) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) {
        return;
    }
    const int err = errorFile.empty()
                        ? -1
                        : open(errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // Taken before the fork, because the death signal works only from the prctl call on. If the
    // parent died before that, the child has a new parent by then, sees another number and ends
    // itself.
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(127);
        }
        Exec(argv, {}, -1, out[1], err);
    }
    close(out[1]);
    if (err >= 0) {
        close(err);
    }
    if (m_pid < 0) {
        close(out[0]);
        return;
    }
    m_out = out[0];
}

ChildProcess::~ChildProcess() {
    Stop();
}

std::string ChildProcess::ReadLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A complete line already held is returned without waiting, even after Stop has closed the
    // pipe.
    while (m_out >= 0 && m_pending.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{m_out, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char buffer[256];
        const ssize_t n = read(m_out, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        m_pending.append(buffer, static_cast<size_t>(n));
    }
    const size_t end = m_pending.find('\n');
    const std::string line = m_pending.substr(0, end);
    // With "ab\ncd" pending, end is 2: "ab" is returned, three characters go and "cd" waits for
    // the next call. Without a newline end is npos, so everything is returned and removed.
    m_pending.erase(0, end == std::string::npos ? end : end + 1);
    return line;
}

int ChildProcess::Stop(std::chrono::seconds grace) {
    // Closing the read end first keeps a program that is still printing from blocking on a full
    // pipe during the grace period.
    if (m_out >= 0) {
        close(m_out);
        m_out = -1;
    }
    return Signal(SIGTERM, grace);
}

void ChildProcess::Interrupt(int signal) {
    if (m_pid > 0) {
        kill(m_pid, signal);
    }
}

int ChildProcess::Signal(int signal, std::chrono::seconds grace) {
    if (m_pid <= 0) {
        return -1;
    }
    kill(m_pid, signal);
    const int code = WaitForExit(m_pid, grace);
    // The process has been waited for and its number may be given out again, so a later Stop or
    // the destructor must not signal it.
    m_pid = -1;
    return code;
}
