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
//
// Every wait is bounded; a service that does not come up fails the test instead of hanging it.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#ifndef CIRROLIFT_SERVICE_BINARY
#error "link cirrolift_service_fixture to get CIRROLIFT_SERVICE_BINARY"
#endif

class ServiceProcess {
public:
    using Accounts = std::vector<std::pair<std::string, std::string>>;

    explicit ServiceProcess(const Accounts& accounts = {},
                            const std::vector<std::string>& extraArgs = {}) {
        if (!MakeDataDir()) {
            return;
        }
        for (const auto& account : accounts) {
            if (!AddUser(account.first, account.second)) {
                m_error = "adduser " + account.first + " failed";
                return;
            }
        }
        m_extraArgs = extraArgs;
        Start();
    }

    ~ServiceProcess() {
        Stop();
        if (!m_dataDir.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_dataDir, ec);
        }
    }

    ServiceProcess(const ServiceProcess&) = delete;
    ServiceProcess& operator=(const ServiceProcess&) = delete;

    static std::string BinaryPath() { return CIRROLIFT_SERVICE_BINARY; }

    bool Running() const { return m_pid > 0 && !m_baseUrl.empty(); }
    const std::string& Error() const { return m_error; }
    // "http://127.0.0.1:PORT", exactly what php/getRealAddress.php answers.
    const std::string& BaseUrl() const { return m_baseUrl; }
    int Port() const { return m_port; }
    const std::string& DataDir() const { return m_dataDir; }

    // Runs `cirrolift-service --data DIR adduser NAME` with the password on standard input.
    // Works before the start and while the service runs.
    bool AddUser(const std::string& name, const std::string& password) const {
        return RunWithInput({"--data", m_dataDir, "adduser", name}, password + "\n") == 0;
    }

    // Runs the binary once with these arguments and this standard input; its exit code, or -1
    // when it could not run or did not end within the time limit (it is then killed).
    static int RunWithInput(const std::vector<std::string>& args, const std::string& input,
                            std::chrono::seconds limit = std::chrono::seconds(60)) {
        int in[2];
        if (pipe2(in, O_CLOEXEC) != 0) {
            return -1;
        }
        pid_t pid = Spawn(args, in[0], -1);
        close(in[0]);
        if (pid < 0) {
            close(in[1]);
            return -1;
        }
        signal(SIGPIPE, SIG_IGN);
        ssize_t ignored = write(in[1], input.data(), input.size());
        (void)ignored;
        close(in[1]);
        return WaitFor(pid, limit);
    }

    // SIGTERM, then SIGKILL if it has not ended within a few seconds. Returns the exit code
    // (-1 when it had to be killed or was not running).
    int Stop() {
        if (m_pid <= 0) {
            return -1;
        }
        kill(m_pid, SIGTERM);
        int code = WaitFor(m_pid, std::chrono::seconds(10));
        m_pid = -1;
        return code;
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
    bool MakeDataDir() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cirrolift-service-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (!mkdtemp(buffer.data())) {
            m_error = "cannot make a temporary folder";
            return false;
        }
        m_dataDir = buffer.data();
        return true;
    }

    void Start() {
        const std::vector<std::string>& extraArgs = m_extraArgs;
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) {
            m_error = "pipe failed";
            return;
        }
        std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--data", m_dataDir};
        args.insert(args.end(), extraArgs.begin(), extraArgs.end());
        m_pid = Spawn(args, -1, out[1]);
        close(out[1]);
        if (m_pid < 0) {
            m_error = "cannot start " + BinaryPath();
            close(out[0]);
            return;
        }
        std::string line = ReadLine(out[0], std::chrono::seconds(20));
        close(out[0]);  // the service writes nothing more to stdout
        const std::string prefix = "http://127.0.0.1:";
        if (line.compare(0, prefix.size(), prefix) != 0) {
            m_error = "the service did not print its address (got \"" + line + "\")";
            Stop();
            return;
        }
        m_baseUrl = line;
        m_port = std::atoi(line.c_str() + prefix.size());
    }

    // Starts the binary with stdin and/or stdout replaced (-1 keeps the test's own). The child
    // dies with the thread that started it, so a crashed test leaves no service behind.
    static pid_t Spawn(const std::vector<std::string>& args, int stdinFd, int stdoutFd) {
        std::vector<std::string> all = {BinaryPath()};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : all) {
            argv.push_back(&arg[0]);
        }
        argv.push_back(nullptr);
        pid_t parent = getpid();
        pid_t pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (getppid() != parent) {
                _exit(127);
            }
            if ((stdinFd >= 0 && dup2(stdinFd, STDIN_FILENO) < 0) ||
                (stdoutFd >= 0 && dup2(stdoutFd, STDOUT_FILENO) < 0)) {
                _exit(127);
            }
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    static std::string ReadLine(int fd, std::chrono::seconds limit) {
        std::string line;
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (line.find('\n') == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                break;
            }
            char buffer[256];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            line.append(buffer, static_cast<size_t>(n));
        }
        return line.substr(0, line.find('\n'));
    }

    static int WaitFor(pid_t pid, std::chrono::seconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> m_extraArgs;
    std::string m_dataDir;
    std::string m_error;
    std::string m_baseUrl;
    int m_port = 0;
    pid_t m_pid = -1;
};
