// Upload throughput of FormPostClient against curl's command-line tool, both posting the same
// multipart uploads to a local cirrolift-service in the same run:
//   1. one large file (1 GiB by default);
//   2. many small files (2,000 of 512 KiB by default), one request each, in one process.
// Each side runs in a child process so that its peak resident memory is its own. Run by hand:
//   bench_cloud_upload [--big-mib N] [--files N] [--file-kib N] [--repeat N] [--work DIR] [--keep]

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cloud/AccessCode.h"
#include "cloud/CloudPost.h"
#include "cloud/ServiceAddress.h"
#include "protocol/EndpointUrl.h"
#include "protocol/Endpoints.h"

namespace fs = std::filesystem;

namespace {

struct Settings {
    std::uint64_t bigMiB = 1024;
    int files = 2000;
    std::uint64_t fileKiB = 512;
    // ParseArgs raises this to at least 1, because Best starts from the first run of the list.
    int repeat = 2;
    std::string work;
    bool keep = false;
};

// What RunChild learns of one child: wall time, peak memory from ru_maxrss (KiB on Linux) and
// whether it exited with status 0.
struct RunResult {
    double seconds = 0;
    long peakRssKiB = 0;
    bool ok = false;
};

// --- the client side, run in a child process ---------------------------------------------

int UploadFiles(const std::string& url, const std::string& code, const std::string& listFile) {
    std::ifstream list(listFile);
    std::string path;
    int failed = 0;
    while (std::getline(list, path)) {
        try {
            // A refused or failed upload is counted and the loop goes on to the next path. The
            // count becomes exit status 1, from which RunChild sets ok to false.
            const PostAnswer answer = PostMultipartForm(
                url, {{field::kAccessCode, code, PARAM_TEXT}, {field::kFile, path, PARAM_FILE}});
            failed += answer.IsSuccess() ? 0 : 1;
        } catch (const FormPostError& e) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), e.what());
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

// --- files ---------------------------------------------------------------------------------

void WriteFile(const std::string& path, std::uint64_t size, std::uint64_t seed) {
    std::ofstream out(path, std::ios::binary);
    std::vector<std::uint64_t> block(1 << 17);  // 1 MiB
    // A xorshift state of 0 would stay 0 for good; the + 1 keeps seed 0 from that. The multiplier
    // is odd, so different seeds give different states.
    std::uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
    std::uint64_t left = size;
    bool first = true;
    while (left > 0) {
        for (auto& word : block) {
            x ^= x << 13, x ^= x >> 7, x ^= x << 17;
            word = x;
        }
        auto* bytes = reinterpret_cast<char*>(block.data());
        if (first && size >= 132) {
            std::memset(bytes, 0, 128);  // look like a DICOM file to the type sniffer
            std::memcpy(bytes + 128, "DICM", 4);
            first = false;
        }
        // The last block is cut to what is left: a 512 KiB file takes one pass and half of the
        // block.
        const std::uint64_t n = std::min<std::uint64_t>(left, block.size() * 8);
        out.write(bytes, static_cast<std::streamsize>(n));
        left -= n;
    }
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

// --- child processes -----------------------------------------------------------------------

RunResult RunChild(const std::vector<std::string>& args, const std::string& stdoutFile) {
    std::vector<char*> argv;
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // The clock starts before the fork, so process start-up counts in the time of both tools.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const int out = open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, STDOUT_FILENO);
        // execvp looks up a bare name such as curl in the PATH; the bench's own path has slashes
        // and is used as it is.
        execvp(argv[0], argv.data());
        // Reached when exec failed. _exit leaves the stdio buffers copied from the parent
        // unflushed, and 127 makes ok false.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child; getrusage with RUSAGE_CHILDREN would mix in the
    // peak of earlier children.
    wait4(pid, &status, 0, &usage);
    RunResult r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakRssKiB = usage.ru_maxrss;
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return r;
}

// Every transfer's status from curl's --write-out lines must be 2xx, and there must be `count`.
bool AllSucceeded(const std::string& writeOutFile, int count) {
    std::ifstream in(writeOutFile);
    std::string line;
    int good = 0;
    while (std::getline(in, line)) {
        // A line such as 200 counts; 404 does not, nor does the 000 curl writes when it got no
        // answer. A missing line leaves the sum short of count, which fails the run too.
        good += (line.size() == 3 && line[0] == '2') ? 1 : 0;
    }
    return good == count;
}

// Puts all the uploads into one config, so that a single curl process sends them, as one client
// process does on our side. Each block repeats its options because next starts a fresh set.
std::string CurlConfig(const std::string& url, const std::string& code,
                       const std::vector<std::string>& files, const std::string& dir) {
    // Named by the number of files: curl.config.1 and curl.config.2000 by default. With equal
    // counts the second workload overwrites the first one's file, which is no longer needed then.
    const std::string config = dir + "/curl.config." + std::to_string(files.size());
    std::ofstream out(config);
    out << "silent\nshow-error\n";
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (i > 0) {
            out << "next\n";
        }
        // The same post: HTTP/1.1, no 100-continue wait, the access code and the file part.
        out << "url = \"" << url << "\"\n"
            << "http1.1\nheader = \"Expect:\"\n"
            << "form = \"access_code=" << code << "\"\n"
            << "form = \"file=@" << files[i] << "\"\n"
            << "output = \"/dev/null\"\nwrite-out = \"%{http_code}\\n\"\n";
    }
    return config;
}

// --- the service ---------------------------------------------------------------------------

struct Service {
    pid_t pid = -1;
    std::string baseUrl;
};

// Port 0 lets the system pick a free port; the service prints its address as the first line of its
// output, which is read here through a pipe. The call blocks until that line or the end of the
// output.
Service StartService(const std::string& dataDir) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        throw std::runtime_error("pipe");
    }
    Service s;
    s.pid = fork();
    if (s.pid == 0) {
        dup2(pipeFds[1], STDOUT_FILENO);
        close(pipeFds[0]);
        execl(CIRROLIFT_SERVICE_BINARY, CIRROLIFT_SERVICE_BINARY, "--listen", "127.0.0.1:0",
              "--data", dataDir.c_str(), "--quiet", static_cast<char*>(nullptr));
        _exit(127);
    }
    // Without this the parent would itself hold the write end open, and the read below would wait
    // for ever if the child ended without printing a line.
    close(pipeFds[1]);
    char c;
    while (read(pipeFds[0], &c, 1) == 1 && c != '\n') {
        s.baseUrl += c;
    }
    close(pipeFds[0]);
    if (s.baseUrl.empty()) {
        throw std::runtime_error("cirrolift-service did not start");
    }
    return s;
}

// Waits for the exit, so that the service is gone before RunBench removes its data folder.
// Resetting pid makes a second call do nothing.
void StopService(Service& s) {
    if (s.pid > 0) {
        kill(s.pid, SIGTERM);
        waitpid(s.pid, nullptr, 0);
        s.pid = -1;
    }
}

// --- measuring -----------------------------------------------------------------------------

struct Workload {
    std::string name;
    std::vector<std::string> files;
    std::uint64_t bytes = 0;
};

// Takes the least time but the highest memory, and is ok just if every run was. Runs of 2.0 s, 30
// MiB, ok and 1.8 s, 34 MiB, failed give 1.8 s, 34 MiB, failed. The list must not be empty.
RunResult Best(const std::vector<RunResult>& runs) {
    RunResult best = runs.front();
    for (const auto& r : runs) {
        best.ok = best.ok && r.ok;
        best.peakRssKiB = std::max(best.peakRssKiB, r.peakRssKiB);
        best.seconds = std::min(best.seconds, r.seconds);
    }
    return best;
}

void PrintRow(const std::string& workload, const std::string& tool, const Workload& w,
              const RunResult& r) {
    const double mb = static_cast<double>(w.bytes) / 1e6;
    std::printf("%-22s %-16s %8.2f s %9.1f MB/s %9.1f files/s %8.1f MiB  %s\n", workload.c_str(),
                tool.c_str(), r.seconds, mb / r.seconds,
                static_cast<double>(w.files.size()) / r.seconds, r.peakRssKiB / 1024.0,
                r.ok ? "ok" : "FAILED");
}

void Measure(const Workload& w, const std::string& self, const std::string& url,
             const std::string& code, const std::string& dir, int repeat) {
    const std::string list = dir + "/list." + std::to_string(w.files.size());
    {
        std::ofstream out(list);
        for (const auto& f : w.files) {
            out << f << "\n";
        }
    }
    const std::string config = CurlConfig(url, code, w.files, dir);
    const std::string writeOut = dir + "/curl.out";
    std::vector<RunResult> ours, curls;
    for (int i = 0; i < repeat; ++i) {
        ours.push_back(RunChild({self, "--client", url, code, list}, "/dev/null"));
        RunResult c = RunChild({"curl", "-K", config}, writeOut);
        // Without its fail option curl exits with 0 even on an HTTP error, so the status codes
        // decide as well. RunChild truncates the file, so it holds this run's lines alone.
        c.ok = c.ok && AllSucceeded(writeOut, static_cast<int>(w.files.size()));
        curls.push_back(c);
    }
    const RunResult o = Best(ours);
    const RunResult c = Best(curls);
    PrintRow(w.name, "FormPostClient", w, o);
    PrintRow(w.name, "curl", w, c);
    // Curl's time over ours: 3 s against 2 s gives 1.50x, so above 1 is faster than curl. Memory
    // is ours over curl's, so there below 1 is better.
    std::printf("%-22s ratio to curl: throughput %.2fx, peak memory %.2fx\n\n", w.name.c_str(),
                c.seconds / o.seconds,
                static_cast<double>(o.peakRssKiB) / static_cast<double>(c.peakRssKiB));
}

Settings ParseArgs(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                throw std::runtime_error(a + " needs a value");
            }
            return argv[++i];
        };
        if (a == "--big-mib") {
            s.bigMiB = std::stoull(next());
        } else if (a == "--files") {
            s.files = std::stoi(next());
        } else if (a == "--file-kib") {
            s.fileKiB = std::stoull(next());
        } else if (a == "--repeat") {
            s.repeat = std::max(1, std::stoi(next()));
        } else if (a == "--work") {
            s.work = next();
        } else if (a == "--keep") {
            s.keep = true;
        } else {
            throw std::runtime_error("unknown option " + a);
        }
    }
    return s;
}

int RunBench(int argc, char** argv) {
    const Settings settings = ParseArgs(argc, argv);
    std::string dir =
        (fs::path(settings.work.empty() ? fs::temp_directory_path().string() : settings.work) /
         "cirrolift-upload-bench-XXXXXX")
            .string();
    if (mkdtemp(dir.data()) == nullptr) {
        throw std::runtime_error("cannot make a work folder");
    }
    std::printf("work folder %s\nwriting files...\n", dir.c_str());
    Workload big{
        std::to_string(settings.bigMiB) + " MiB file", {dir + "/big.dcm"}, settings.bigMiB << 20};
    WriteFile(big.files[0], big.bytes, 1);
    Workload many{
        std::to_string(settings.files) + " x " + std::to_string(settings.fileKiB) + " KiB", {}, 0};
    fs::create_directory(dir + "/many");
    for (int i = 0; i < settings.files; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/many/f%05d.dcm", i);
        many.files.push_back(dir + name);
        // The big file has seed 1 and these start at 2, so no two files share a seed.
        WriteFile(many.files.back(), settings.fileKiB << 10, static_cast<std::uint64_t>(i) + 2);
        many.bytes += settings.fileKiB << 10;
    }

    // Started after the files are written, so an error up to here leaves no service running.
    Service service = StartService(dir + "/service-data");
    int result = 0;
    try {
        const std::string real = GetRealAddress(service.baseUrl);
        const std::string code = real.empty() ? std::string() : RequestAccessCode(real, "");
        if (code.size() < 8) {
            throw std::runtime_error("no access code from the service at " + service.baseUrl);
        }
        const std::string url = BuildEndpointUrl(real, endpoint::kUploadC);
        std::printf("service %s, access code %s, best of %d runs each\n\n", real.c_str(),
                    code.c_str(), settings.repeat);
        std::printf("%-22s %-16s %10s %14s %17s %12s\n", "workload", "tool", "time", "throughput",
                    "rate", "peak RSS");
        const std::string self = fs::canonical("/proc/self/exe").string();
        Measure(big, self, url, code, dir, settings.repeat);
        Measure(many, self, url, code, dir, settings.repeat);
        std::printf(
            "goals: throughput at least curl's; peak memory below 64 MiB for the big file\n");
    } catch (...) {
        // The service is a separate process and would outlive the bench. The work folder is left
        // in place on this path.
        StopService(service);
        throw;
    }
    StopService(service);
    if (!settings.keep) {
        fs::remove_all(dir);
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        // The same program serves as the client: Measure starts it with --client, URL, access code
        // and list file, which with the program name makes 5.
        if (argc == 5 && std::string(argv[1]) == "--client") {
            return UploadFiles(argv[2], argv[3], argv[4]);
        }
        return RunBench(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_cloud_upload: %s\n", e.what());
        return 1;
    }
}
