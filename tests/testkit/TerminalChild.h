#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// A program run as a person runs it at a terminal: under a new pseudo-terminal of its own,
// which is its controlling terminal and its standard input, output and error. What it writes is
// read from the terminal's other side, and what the test types there reaches it as keystrokes
// ("\x03" is Ctrl-C, which the terminal turns into SIGINT). Killed when the object goes.
class TerminalChild {
public:
    // argv[0] is a path or a name on PATH; env as RunProgram takes it.
    explicit TerminalChild(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env = {});
    ~TerminalChild();
    TerminalChild(const TerminalChild&) = delete;
    TerminalChild& operator=(const TerminalChild&) = delete;

    // Reads its output until `text` has appeared; false when the limit passes first.
    bool WaitForOutput(const std::string& text, std::chrono::seconds limit);
    const std::string& Output() const { return m_output; }

    // Its process id, to tell it among the processes the system names.
    pid_t Pid() const { return m_pid; }

    void Type(const std::string& keys);
    // Sends it a signal, as another program (a job scheduler's SIGTERM) would.
    void Signal(int signal);

    // Waits for it to end: its exit code, 128 + the signal's number when a signal ended it, or
    // -1 when the limit passed (it is killed then).
    int Wait(std::chrono::seconds limit);

    // Whether the terminal echoes what is typed, as the program set it or left it.
    bool EchoIsOn() const;
    // Waits until the program has set echo so; false when the limit passes first.
    bool WaitForEcho(bool on, std::chrono::seconds limit) const;

private:
    pid_t m_pid = -1;
    int m_master = -1;
    int m_terminal = -1;  // the program's side, held open to read its settings after it ends
    std::string m_output;
};
