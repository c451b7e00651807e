// Folder scan benchmark, run by hand:
//
//     bench_folder_scan [DIR] [FILES]
//
// Makes (once) a tree of FILES files (default 100000) below DIR: 100 folders, three in four
// files named *.dcm (half of those with the DICOM signature), the rest *.txt. Then times, in the
// same run and on the same warm tree, the recursive scan with and without the DICOM probe beside
// GNU find (`find DIR -iname '*.dcm'`) and, for the probe, find feeding a reader of the 4 bytes
// at offset 128 of each file (bench_probe_reader). Best of five rounds each, taken in turns.
//
// Then the same for the program a person runs: `cirrolift-upload --dry-run` against find, and
// `cirrolift-upload --dry-run --dicom-only` against find feeding the probe reader, each with the
// number of files it opened (counted once under strace, outside the timed rounds).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "BestTimes.h"
#include "scan/FolderScan.h"

namespace {

void MakeTree(const std::string& root, int files) {
    const std::string marker = root + "/.complete-" + std::to_string(files);
    struct stat st;
    if (::stat(marker.c_str(), &st) == 0) {
        return;
    }
    std::printf("making %d files below %s ...\n", files, root.c_str());
    const std::string dicom = std::string(128, '\0') + "DICM" + std::string(124, 'x');
    const std::string other = std::string(256, 'y');
    ::mkdir(root.c_str(), 0755);
    for (int i = 0; i < files; ++i) {
        const std::string folder = root + "/series" + std::to_string(i % 100);
        ::mkdir(folder.c_str(), 0755);
        const bool dcm = i % 4 != 3;
        const std::string name = folder + "/IM" + std::to_string(i) + (dcm ? ".dcm" : ".txt");
        std::ofstream(name, std::ios::binary) << ((dcm && i % 2 == 0) ? dicom : other);
    }
    std::ofstream(marker) << "done\n";
}

size_t CountLines(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) {
        return 0;
    }
    size_t lines = 0;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        for (size_t i = 0; i < got; ++i) {
            lines += buffer[i] == '\n';
        }
    }
    ::pclose(pipe);
    return lines;
}

// The files a command opens, counted under strace (the opens of its start-up included).
size_t CountOpens(const std::string& command) {
    char log[] = "/tmp/cirrolift-bench-opensXXXXXX";
    const int fd = ::mkstemp(log);
    if (fd < 0) {
        return 0;
    }
    ::close(fd);
    const std::string traced = "strace -f -qq -e trace=open,openat -o '" + std::string(log) +
                               "' sh -c \"" + command + "\" >/dev/null";
    size_t opens = 0;
    if (std::system(traced.c_str()) == 0) {
        // grep -c prints one number: the lines of the log that are opens.
        FILE* count =
            ::popen(("grep -c -E 'open(at)?\\(' '" + std::string(log) + "'").c_str(), "r");
        unsigned long value = 0;
        if (count != nullptr && std::fscanf(count, "%lu", &value) == 1) {
            opens = value;
        }
        if (count != nullptr) {
            ::pclose(count);
        }
    }
    ::unlink(log);
    return opens;
}

size_t Scan(const std::string& root, bool probe) {
    std::vector<std::string> files;
    ScanOptions options;
    options.m_bRecursive = true;
    options.m_bIgnoreNonDicom = probe;
    ScanFolder(files, root, options);
    return files.size();
}

void Report(const char* what, const PairTimes& times, int files) {
    std::printf(
        "%-22s scan %8.0f files/s (%zu found)   peer %8.0f files/s (%zu found)   "
        "ratio %.2f\n",
        what, files / times.ours.seconds, times.ours.count, files / times.peer.seconds,
        times.peer.count, times.Ratio());
    std::printf("%-22s cpu: scan %.3f s, peer %.3f s   ratio %.2f\n", "", times.ours.cpuSeconds,
                times.peer.cpuSeconds, times.CpuRatio());
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : "/tmp/cirrolift-bench-tree";
    const int files = argc > 2 ? std::atoi(argv[2]) : 100000;
    MakeTree(root, files);
    const std::string self = argv[0];
    const std::string reader = self.substr(0, self.rfind('/') + 1) + "bench_probe_reader";

    Scan(root, true);  // warm the caches for everybody
    Report("names only",
           BestOfTurns([&] { return Scan(root, false); },
                       [&] { return CountLines("find '" + root + "' -iname '*.dcm'"); }),
           files);
    Report("with the DICOM probe",
           BestOfTurns([&] { return Scan(root, true); },
                       [&] {
                           return CountLines("find '" + root + "' -iname '*.dcm' -print0 | '" +
                                             reader + "'");
                       }),
           files);
    std::printf(
        "(files/s counts every file of the tree; ratio = our speed / find's; "
        "goal: at least 1)\n");

    // The program as a person runs it, start-up and printing included.
    const std::string program = std::string("'") + CIRROLIFT_UPLOAD_BINARY +
                                "' --no-settings --extension dcm -r -n '" + root + "'";
    const std::string findNames = "find '" + root + "' -iname '*.dcm'";
    const std::string findAndProbe = findNames + " -print0 | '" + reader + "'";
    const struct {
        const char* what;
        std::string ours;
        std::string peer;
    } commands[] = {
        {"--dry-run", program, findNames},
        {"--dry-run --dicom-only", program + " --dicom-only", findAndProbe},
    };
    for (const auto& command : commands) {
        Report(command.what,
               BestOfTurns([&] { return CountLines(command.ours); },
                           [&] { return CountLines(command.peer); }),
               files);
        std::printf("%-22s opens: ours %zu, peer %zu\n", "", CountOpens(command.ours),
                    CountOpens(command.peer));
    }
    std::printf("(goal for the program: ratio at least 0.95)\n");
    return 0;
}
