#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// What a program run left behind.
struct ProgramRun {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
    bool timedOut = false;
};

// Runs argv[0] (a path, or a name looked up on PATH) with the arguments, standard input fed from
// input (then closed), and the environment changed by env: "NAME=VALUE" sets, "NAME" alone
// removes. Killed after timeout.
ProgramRun RunProgram(const std::vector<std::string>& argv,
                      const std::vector<std::string>& env = {},
                      const std::string& input = std::string(),
                      std::chrono::seconds timeout = std::chrono::seconds(60));

// A program running beside the test, its standard output read line by line and its standard
// error the test's own, or appended to errorFile when one is named. It dies with the thread that
// started it, so a crashed test leaves no process behind; one still running when the object goes
// is stopped.
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv,
                          const std::string& errorFile = std::string());
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Running() const { return m_pid > 0; }

    // The next line of its standard output without the newline; what arrived so far when none
    // is complete within the limit or the output ends.
    std::string ReadLine(std::chrono::milliseconds limit);

    // SIGTERM, then SIGKILL when it has not ended within `grace`. Returns its exit code, or -1
    // when it had to be killed, did not exit normally or was not running.
    int Stop(std::chrono::seconds grace = std::chrono::seconds(10));

    // Sends `signal` and waits as Stop does, but leaves its standard output open, so that what
    // it printed on the way out can still be read with ReadLine.
    int Signal(int signal, std::chrono::seconds grace = std::chrono::seconds(30));
    // Sends `signal` and goes on: the program is expected to keep running for now.
    void Interrupt(int signal);

private:
    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_pending;
};

// Waits up to `limit` for the process to end and returns its exit code; kills it and returns -1
// when the limit passes, or when it did not exit normally.
int WaitForExit(pid_t pid, std::chrono::seconds limit);
