#pragma once

// Runs the real cirrolift-service for a test: a fresh data folder under $TMPDIR, a free port on
// 127.0.0.1, accounts added through `adduser`, and the process stopped and the folder removed
// when the object goes away. Test targets get the binary's path by linking
// cirrolift_service_fixture (tests/service/CMakeLists.txt).
//
//   ServiceProcess service(ServiceProcess::Accounts{{"alice", "secret"}});  // added first
//   ASSERT_TRUE(service.Running()) << service.Error();
//   std::string url = service.BaseUrl();              // "http://127.0.0.1:PORT"
//
//   ServiceProcess failing({}, {"--fail-upload-nth", "2"});   // extra command-line options
//   ServiceProcess fixed({}, {"--listen", "127.0.0.1:PORT"});   // a port of the test's own
//
// Every wait is bounded; a service that does not come up fails the test instead of hanging it.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "testkit/ChildProcess.h"
#include "testkit/TempFolder.h"

#ifndef CIRROLIFT_SERVICE_BINARY
#error "link cirrolift_service_fixture to get CIRROLIFT_SERVICE_BINARY"
#endif

class ServiceProcess {
public:
    using Accounts = std::vector<std::pair<std::string, std::string>>;

    explicit ServiceProcess(const Accounts& accounts = {},
                            const std::vector<std::string>& extraArgs = {})
        : m_extraArgs(extraArgs) {
        for (const auto& account : accounts) {
            if (!AddUser(account.first, account.second)) {
                m_error = "adduser " + account.first + " failed";
                return;
            }
        }
        Start();
    }

    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    static std::string BinaryPath() { return CIRROLIFT_SERVICE_BINARY; }

    bool Running() const { return m_process && m_process->Running() && !m_baseUrl.empty(); }
    const std::string& Error() const { return m_error; }
    // "http://127.0.0.1:PORT" (or https), exactly what php/getRealAddress.php answers.
    const std::string& BaseUrl() const { return m_baseUrl; }
    int Port() const { return m_port; }
    const std::string& DataDir() const { return m_data.Root(); }
    // What the service wrote on standard error so far: its request log and its complaints.
    std::string Log() const { return ReadFile(m_logs.Root() + "/service.log"); }

    // Runs `cirrolift-service --data DIR adduser NAME` with the password on standard input.
    // Works before the start and while the service runs.
    bool AddUser(const std::string& name, const std::string& password) const {
        return RunWithInput({"--data", DataDir(), "adduser", name}, password + "\n") == 0;
    }

    // Runs the binary once with these arguments and this standard input; its exit code, or -1
    // when it could not run or did not end within the time limit (it is then killed).
    static int RunWithInput(const std::vector<std::string>& args, const std::string& input,
                            std::chrono::seconds limit = std::chrono::seconds(60)) {
        std::vector<std::string> argv = {BinaryPath()};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, {}, input, limit).exitCode;
    }

    // SIGTERM, then SIGKILL if it has not ended within a few seconds. Returns the exit code
    // (-1 when it had to be killed or was not running).
    int Stop() {
        if (!m_process) {
            return -1;
        }
        const int code = m_process->Stop();
        m_process.reset();
        return code;
    }

    // Freezes the service (SIGSTOP): connections are still taken by the system, but nothing is
    // read or answered until Thaw (SIGCONT) lets it go on with what arrived meanwhile. How a test
    // holds requests on their way without a fault in the service itself.
    void Freeze() {
        if (m_process) {
            m_process->Interrupt(SIGSTOP);
        }
    }
    void Thaw() {
        if (m_process) {
            m_process->Interrupt(SIGCONT);
        }
    }

    // Stops the service and starts it again on the same data folder (on a new port).
    bool Restart() {
        Stop();
        m_baseUrl.clear();
        m_error.clear();
        Start();
        return Running();
    }

private:
    void Start() {
        std::vector<std::string> argv = {BinaryPath(), "--data", DataDir()};
        // A free port of the system's choosing, unless the caller named one.
        if (std::find(m_extraArgs.begin(), m_extraArgs.end(), "--listen") == m_extraArgs.end()) {
            argv.insert(argv.end(), {"--listen", "127.0.0.1:0"});
        }
        argv.insert(argv.end(), m_extraArgs.begin(), m_extraArgs.end());
        m_process = std::make_unique<ChildProcess>(argv, m_logs.Root() + "/service.log");
        if (!m_process->Running()) {
            m_error = "cannot start " + BinaryPath();
            m_process.reset();
            return;
        }
        // The base URL is the service's first line on standard output (https when it was given
        // a certificate).
        const std::string line = m_process->ReadLine(std::chrono::seconds(20));
        const bool tls = line.rfind("https://", 0) == 0;
        const std::string prefix = tls ? "https://127.0.0.1:" : "http://127.0.0.1:";
        if (line.compare(0, prefix.size(), prefix) != 0) {
            m_error = "the service did not print its address (got \"" + line + "\")";
            Stop();
            return;
        }
        m_baseUrl = line;
        m_port = std::atoi(line.c_str() + prefix.size());
    }

    // Declared first, so that the folder goes only after the service has stopped.
    TempFolder m_data;
    TempFolder m_logs;
    std::vector<std::string> m_extraArgs;
    std::string m_error;
    std::string m_baseUrl;
    int m_port = 0;
    std::unique_ptr<ChildProcess> m_process;
};
