// Hostile clients against one cirrolift-service, while a normal client keeps using it:
//   - 64 slow-body clients, each sending an upload's head and then one body byte every 4 s;
//   - one address keeping 520 idle connections, each renewed every 4 s;
//   - 32 header floods, each a head of 1 MB of short header lines, again and again;
//   - an account-lockout attacker: one wrong password for the owner's account each time the
//     service's Retry-After ends, from a new address every time.
// Case 1 puts the attackers on addresses of their own (127.0.0.2 and up) and the normal client
// on 127.0.0.1, which probes the service every 200 ms, lets a real cirrolift-upload send 20
// files to the owner's account, and logs the owner in. Case 2 puts the same attackers on the
// normal client's own address and asks only that the service stays up and answers normally soon
// after they stop. Each figure is printed beside its goal; the probes before the attack are the
// peer the ones under attack are measured against. Run by hand:
//   bench_hostile_clients [--seconds N]

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

const char kOwner[] = "alice";
const char kPassword[] = "owner's own password";

// --- sockets -------------------------------------------------------------------------------

int ConnectFrom(const std::string& source, int port) {
    // Close-on-exec keeps these sockets out of the programs that Spawn starts while other threads
    // hold connections; an inherited copy would keep a connection open after its close here.
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
        // send may take just a part, hence the loop. MSG_NOSIGNAL turns a connection closed by the
        // service into a false result instead of a SIGPIPE.
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}

// The answer's status and head (0 when none came before the deadline or the connection ended).
int ReadStatus(int fd, Clock::time_point deadline, std::string* head = nullptr) {
    std::string data;
    char buffer[4096];
    while (data.find("\r\n\r\n") == std::string::npos) {
        // The time left is worked out anew in each pass, so an answer trickling in byte by byte
        // cannot push the deadline back.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd wait{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&wait, 1, static_cast<int>(left.count())) != 1) {
            return 0;
        }
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return 0;
        }
        data.append(buffer, static_cast<size_t>(n));
    }
    if (head) {
        *head = data.substr(0, data.find("\r\n\r\n"));
    }
    // "HTTP/1.1 " is 9 characters, so "HTTP/1.1 431 ..." gives 431. Another protocol version gives
    // 0, like no answer at all.
    return data.compare(0, 9, "HTTP/1.1 ") == 0 ? std::atoi(data.c_str() + 9) : 0;
}

std::string FormPost(const std::string& path, const std::string& body) {
    return "POST /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// One request and its outcome. A status of 0 stands for no connection, no answer in time or an
// answer that ReadStatus did not accept; retryAfter is in seconds, 0 without the header.
struct Exchange {
    int status = 0;
    double seconds = 0;
    long retryAfter = 0;
};

Exchange Post(const std::string& source, int port, const std::string& request,
              std::chrono::milliseconds limit = 5000ms) {
    Exchange result;
    // The time covers connecting, sending and waiting for the head, and a failed exchange has its
    // time too, so it weighs in the slowest and mean of Probes.
    const auto start = Clock::now();
    const int fd = ConnectFrom(source, port);
    if (fd >= 0 && SendAll(fd, request)) {
        std::string head;
        result.status = ReadStatus(fd, start + limit, &head);
        const size_t at = head.find("Retry-After: ");
        result.retryAfter = at == std::string::npos ? 0 : std::atol(head.c_str() + at + 13);
    }
    if (fd >= 0) {
        close(fd);
    }
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

Exchange Probe(int port) {
    return Post("127.0.0.1", port, FormPost("php/getRealAddress.php", ""));
}

Exchange Login(const std::string& source, int port, const std::string& password) {
    return Post(source, port,
                FormPost("php/remoteLogin.php", std::string("PS=") + password + "&UN=" + kOwner));
}

// Sleeps in small steps so that a stop is noticed quickly.
void Pause(const std::atomic<bool>& stop, std::chrono::milliseconds total) {
    // 250 ms are slept as 100, 100 and 50, so a stop is seen after about 100 ms at most.
    for (auto left = total; left.count() > 0 && !stop; left -= 100ms) {
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(100)));
    }
}

// --- the attackers --------------------------------------------------------------------------

struct Addresses {
    std::string slowBodies, idle, floods, lockoutPrefix;  // prefix + number, or one address
};

// Runs the load of one case in 35 threads: one for the slow bodies, one for the idle connections,
// 32 floods and one for the logins. The threads share the stop flag and the atomic counters, which
// are final once Stop has returned.
class Attackers {
public:
    Attackers(int port, Addresses from) : m_port(port), m_from(std::move(from)) {}
    ~Attackers() { Stop(); }

    void Start() {
        m_threads.emplace_back([this] { SlowBodies(); });
        m_threads.emplace_back([this] { IdleHolder(); });
        for (int i = 0; i < 32; ++i) {
            m_threads.emplace_back([this] { HeaderFlood(); });
        }
        m_threads.emplace_back([this] { Lockout(); });
    }
    // Joins the threads, which can take some seconds, as a flood may be waiting up to 5 s for its
    // answer. A second call finds the list empty and joins nothing, which the destructor relies
    // on. The flag stays set, so threads started after a Stop would end at once.
    void Stop() {
        m_stop = true;
        for (auto& thread : m_threads) {
            thread.join();
        }
        m_threads.clear();
    }

    std::atomic<long> slowCut{0}, idleRefused{0}, floods431{0}, floodsOther{0};
    std::atomic<long> lockoutTries{0}, lockout429{0};

private:
    void SlowBodies() {
        // The head promises 1 MiB; at one byte every 4 s the body would take over 48 days, so the
        // request ends early just if the service cuts it.
        const std::string head =
            "POST /php/uploadC.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
            "multipart/form-data; boundary=b\r\nContent-Length: 1048576\r\n\r\n";
        std::vector<int> fds(64, -1);
        while (!m_stop) {
            for (int& fd : fds) {
                // A failed send shows that the service cut the connection. The slot is filled
                // again in the same pass; a new connection gets the head now and its first body
                // byte in the next pass.
                if (fd >= 0 && !SendAll(fd, "-")) {
                    close(fd);
                    fd = -1;
                    ++slowCut;
                }
                if (fd < 0 && (fd = ConnectFrom(m_from.slowBodies, m_port)) >= 0) {
                    SendAll(fd, head);
                }
            }
            Pause(m_stop, 4000ms);
        }
        for (int fd : fds) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    void IdleHolder() {
        std::vector<int> fds;
        while (!m_stop) {
            for (int fd : fds) {
                close(fd);
            }
            fds.clear();
            for (int i = 0; i < 520 && !m_stop; ++i) {
                const int fd = ConnectFrom(m_from.idle, m_port);
                if (fd >= 0) {
                    fds.push_back(fd);
                }
            }
            Pause(m_stop, 4000ms);
            for (int fd : fds) {
                char byte;
                // Without blocking, recv gives 0 when the service has closed the connection and -1
                // when it is still open and silent, so the sum counts the connections turned away.
                idleRefused += recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
            }
        }
        for (int fd : fds) {
            close(fd);
        }
    }

    void HeaderFlood() {
        std::string lines;
        // Lines of 6 bytes make a block of 2731 lines or 16,386 bytes; the loop below sends 64 of
        // them, 1,048,704 bytes, unless the connection ends or a stop comes first.
        while (lines.size() < 16 * 1024) {
            lines += "A: b\r\n";
        }
        while (!m_stop) {
            const int fd = ConnectFrom(m_from.floods, m_port);
            if (fd < 0) {
                Pause(m_stop, 100ms);
                continue;
            }
            bool open = SendAll(fd, "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n");
            for (size_t sent = 0; open && sent < 1024 * 1024 && !m_stop; sent += lines.size()) {
                open = SendAll(fd, lines);
            }
            if (open) {
                SendAll(fd, "\r\n");
            }
            // Read even after a failed send, because the service may answer and close before the
            // whole head is sent. No answer gives 0 and counts under floodsOther.
            const int status = ReadStatus(fd, Clock::now() + 5s);
            (status == 431 ? floods431 : floodsOther) += 1;
            close(fd);
        }
    }

    void Lockout() {
        for (int n = 0; !m_stop; ++n) {
            const std::string source = m_from.lockoutPrefix.back() == '.'
                                           ? m_from.lockoutPrefix + std::to_string(n % 250 + 1)
                                           : m_from.lockoutPrefix;
            const Exchange answer = Login(source, m_port, "a wrong guess");
            ++lockoutTries;
            lockout429 += answer.status == 429;
            // A Retry-After of 3 waits 3.05 s, just past the time named. Without the header the
            // wait is 50 ms, so at most about 20 tries a second.
            Pause(m_stop, std::chrono::seconds(std::max(answer.retryAfter, 0L)) + 50ms);
        }
    }

    int m_port;
    Addresses m_from;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// --- the programs ---------------------------------------------------------------------------

pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int in,
            int out) {
    // A negative in or out leaves that stream as inherited; the error output goes to /dev/null in
    // either case. argv[0] must be a path, as execv does not search the PATH.
    const pid_t pid = fork();
    if (pid == 0) {
        if (in >= 0) {
            dup2(in, 0);
        }
        if (out >= 0) {
            dup2(out, 1);
        }
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        for (const std::string& setting : env) {
            // putenv keeps the pointer instead of copying the text, hence the strdup; the copy
            // lasts until exec replaces the process.
            putenv(strdup(setting.c_str()));
        }
        std::vector<char*> args;
        for (const std::string& arg : argv) {
            args.push_back(const_cast<char*>(arg.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal gives -1, which no exit status can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A pipe, or the bench ends: without one the service cannot be fed or read.
void MakePipe(int ends[2]) {
    if (pipe(ends) != 0) {
        std::perror("pipe");
        std::exit(1);
    }
}

class Service {
public:
    // First runs adduser to its end with the password on its input, so that the account exists
    // before the service starts on the same data folder. Then starts the service on a port the
    // system picks and takes the address from its first line of output.
    Service(const std::string& binary, const std::string& data) {
        int input[2];
        MakePipe(input);
        const int null = open("/dev/null", O_WRONLY);
        const pid_t add = Spawn({binary, "--data", data, "adduser", kOwner}, {}, input[0], null);
        close(null);
        close(input[0]);
        const std::string line = std::string(kPassword) + "\n";
        if (write(input[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            std::perror("adduser's password");
        }
        close(input[1]);
        Wait(add);
        int output[2];
        MakePipe(output);
        m_pid = Spawn({binary, "--listen", "127.0.0.1:0", "--data", data, "--quiet"}, {}, -1,
                      output[1]);
        // The parent's copy has to go, or the read below would never end if the service stopped
        // without printing a line.
        close(output[1]);
        std::string url;
        char c;
        while (read(output[0], &c, 1) == 1 && c != '\n') {
            url += c;
        }
        close(output[0]);
        m_url = url;
        m_port = std::atoi(url.substr(url.rfind(':') + 1).c_str());
    }
    ~Service() {
        if (m_pid > 0) {
            Stop();
        }
    }

    const std::string& Url() const { return m_url; }
    int Port() const { return m_port; }
    bool Alive() const { return m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) == 0; }
    // The peak resident memory so far, in MB.
    double PeakRssMb() const {
        // VmHWM is the kernel's high-water mark in kB, so 51200 gives 50. It has to be read before
        // Stop, since the entry goes with the process; without the line the result is 0.
        std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("VmHWM:", 0) == 0) {
                return std::atof(line.c_str() + 6) / 1024.0;
            }
        }
        return 0;
    }
    // SIGTERM; the seconds until it exited, and its exit code.
    std::pair<double, int> Stop() {
        const auto start = Clock::now();
        kill(m_pid, SIGTERM);
        const int code = Wait(m_pid);
        m_pid = -1;
        return {std::chrono::duration<double>(Clock::now() - start).count(), code};
    }

private:
    pid_t m_pid = -1;
    std::string m_url;
    int m_port = 0;
};

void MakeFiles(const std::string& folder, int count, size_t size) {
    fs::create_directories(folder);
    // The fixed seed gives the same files in each run; the generator runs on from file to file, so
    // their contents differ.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (int i = 0; i < count; ++i) {
        for (char& b : bytes) {
            b = static_cast<char>(random());
        }
        std::ofstream(folder + "/IM" + std::to_string(100 + i) + ".dcm", std::ios::binary) << bytes;
    }
}

struct Probes {
    int sent = 0, inTime = 0;
    double slowest = 0, total = 0;
    void Add(const Exchange& e) {
        ++sent;
        inTime += e.status == 200 && e.seconds < 1.0;
        slowest = std::max(slowest, e.seconds);
        total += e.seconds;
    }
    double Mean() const { return sent ? total / sent : 0; }
};

void Row(const char* figure, const std::string& measured, const std::string& goal, bool met) {
    std::printf("  %-44s %-22s goal %-16s %s\n", figure, measured.c_str(), goal.c_str(),
                met ? "met" : "MISSED");
}

std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// --- the two cases --------------------------------------------------------------------------

bool OwnAddresses(const std::string& serviceBinary, const std::string& uploadBinary,
                  const std::string& work, int seconds) {
    Service service(serviceBinary, work + "/data1");
    const int port = service.Port();
    Probes baseline;
    for (int i = 0; i < 20; ++i) {
        baseline.Add(Probe(port));
    }
    // The owner has used this address before: the account's rate never holds it back.
    const int earlier = Login("127.0.0.1", port, kPassword).status;

    Attackers attackers(port, {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.1."});
    attackers.Start();
    // Lets the load build up, so that the probes and the upload meet it from the start.
    std::this_thread::sleep_for(3s);

    // -2 stands for still running; Wait gives -1 or an exit status from 0 to 255, so the value
    // cannot be mistaken.
    std::atomic<int> uploadExit{-2};
    std::thread upload([&] {
        std::vector<std::string> argv = {uploadBinary, "--service-url", service.Url(), "--account",
                                         kOwner,       "--no-settings", "--quiet"};
        for (const auto& entry : fs::directory_iterator(work + "/files")) {
            argv.push_back(entry.path().string());
        }
        const int null = open("/dev/null", O_WRONLY);
        // HOME and XDG_CONFIG_HOME point into the work folder, so the user's own configuration
        // stays out of the measurement.
        uploadExit = Wait(Spawn(argv,
                                {std::string("CIRROLIFT_PASSWORD=") + kPassword,
                                 "HOME=" + work + "/home", "XDG_CONFIG_HOME=" + work + "/home"},
                                -1, null));
        close(null);
    });
    Probes attacked;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    // Goes on past the set time until the upload has ended, so that the upload is under load, and
    // probed, for its whole length.
    while (Clock::now() < end || uploadExit == -2) {
        attacked.Add(Probe(port));
        std::this_thread::sleep_for(200ms);
    }
    upload.join();
    // The login and the memory are taken before service.Stop, while the load is still running.
    const Exchange owner = Login("127.0.0.1", port, kPassword);
    const double rss = service.PeakRssMb();
    const auto [stopSeconds, stopCode] = service.Stop();  // the attackers are still at it
    attackers.Stop();

    std::printf("Case 1: attackers on 127.0.0.2 and up, the normal client on 127.0.0.1\n");
    std::printf(
        "  attack: %ld slow bodies cut, %ld idle connections turned away, %ld floods "
        "answered 431 (%ld otherwise), %ld lockout tries (%ld answered 429)\n",
        attackers.slowCut.load(), attackers.idleRefused.load(), attackers.floods431.load(),
        attackers.floodsOther.load(), attackers.lockoutTries.load(), attackers.lockout429.load());
    std::printf("  probes without attack: mean %.4f s, slowest %.4f s (the peer)\n",
                baseline.Mean(), baseline.slowest);
    bool met = true;
    auto row = [&met](const char* figure, const std::string& measured, const std::string& goal,
                      bool ok) {
        Row(figure, measured, goal, ok);
        // Each row adds its result to met; the probe time ratio, printed below without this
        // helper, has no goal and does not count.
        met = met && ok;
    };
    row("probes answered within 1 s",
        std::to_string(attacked.inTime) + " of " + std::to_string(attacked.sent), "all",
        attacked.inTime == attacked.sent);
    row("slowest probe under attack", Format("%.3f s", attacked.slowest), "< 1 s",
        attacked.slowest < 1.0);
    std::printf("  %-44s %.2f (mean under attack / mean without)\n", "probe time ratio",
                baseline.Mean() > 0 ? attacked.Mean() / baseline.Mean() : 0.0);
    row("cirrolift-upload of 20 files, exit status", std::to_string(uploadExit.load()), "0",
        uploadExit == 0);
    row("owner's login at the first try",
        std::to_string(owner.status) + " (before: " + std::to_string(earlier) + ")", "200",
        owner.status == 200);
    row("peak resident memory", Format("%.1f MB", rss), "< 200 MB", rss < 200);
    row("SIGTERM to exit, under attack",
        Format("%.2f s", stopSeconds) + " (status " + std::to_string(stopCode) + ")", "< 2 s",
        stopSeconds < 2.0 && stopCode == 0);
    return met;
}

bool SharedAddress(const std::string& serviceBinary, const std::string& work, int seconds) {
    Service service(serviceBinary, work + "/data2");
    const int port = service.Port();
    Login("127.0.0.1", port, kPassword);
    Attackers attackers(port, {"127.0.0.1", "127.0.0.1", "127.0.0.1", "127.0.0.1"});
    attackers.Start();
    Probes attacked;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        attacked.Add(Probe(port));
        std::this_thread::sleep_for(200ms);
    }
    attackers.Stop();
    // Measured from when the load threads are joined, not from when they were told to stop.
    const auto stopped = Clock::now();
    double recovery = -1;
    // Looks for 30 s although the goal is 5 s, so that a late recovery is still printed with its
    // time.
    while (Clock::now() - stopped < 30s) {
        const Exchange e = Probe(port);
        if (e.status == 200 && e.seconds < 1.0) {
            recovery = std::chrono::duration<double>(Clock::now() - stopped).count();
            break;
        }
        std::this_thread::sleep_for(100ms);
    }
    const bool alive = service.Alive();
    std::printf("Case 2: the same attackers on the normal client's own address, 127.0.0.1\n");
    std::printf("  probes during the attack: %d of %d answered within 1 s (no goal)\n",
                attacked.inTime, attacked.sent);
    Row("service still running", alive ? "yes" : "no", "yes", alive);
    Row("answered normally after the attack stopped",
        recovery < 0 ? std::string("not within 30 s") : Format("after %.2f s", recovery),
        "within 5 s", recovery >= 0 && recovery <= 5.0);
    return alive && recovery >= 0 && recovery <= 5.0;
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 30;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--seconds") {
            seconds = std::max(5, std::atoi(argv[i + 1]));
        }
    }
    // Matters for the plain write to adduser's pipe: if adduser has ended, the write fails and is
    // reported instead of killing the bench.
    signal(SIGPIPE, SIG_IGN);
    char pattern[] = "/tmp/cirrolift-hostile-XXXXXX";
    const std::string work = mkdtemp(pattern);
    MakeFiles(work + "/files", 20, 256 * 1024);
    fs::create_directories(work + "/home");
    const bool first =
        OwnAddresses(CIRROLIFT_SERVICE_BINARY, CIRROLIFT_UPLOAD_BINARY, work, seconds);
    // Run even when the first case missed a goal, so both tables are printed; it gets half the
    // time, 15 s by default.
    const bool second = SharedAddress(CIRROLIFT_SERVICE_BINARY, work, seconds / 2);
    fs::remove_all(work);
    std::printf("%s\n", first && second ? "All goals met." : "Some goals were missed.");
    return first && second ? 0 : 1;
}
