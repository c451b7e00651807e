// Imports a large DICOMDIR and reads the same file with DCMTK's dcmdump in the same run.
//
//   bench_dicomdir_import [DICOMDIR]
//
// Without an argument it first writes a DICOMDIR of 20,000 image records with the fixture
// script (this takes a few minutes). Prints records/s and the import's time as a multiple of
// dcmdump's (the two timed in turns); the goal is at most 1.5.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BestTimes.h"
#include "studymodel/DicomDirImport.h"
#include "studymodel/DicomDirSource.h"
#include "studymodel/PatientList.h"
#include "support/Prompter.h"

namespace {

constexpr int kRuns = 5;
constexpr int kRecords = 20000;

// Says Yes to the patients, as a person in a hurry would.
class YesPrompter : public Prompter {
public:
    void Inform(const std::string&) override {}
    bool Confirm(const std::string&) override { return true; }
};

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

bool Run(const std::string& command) {
    const int status = std::system(command.c_str());
    return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string MakeBenchDicomDir(const std::filesystem::path& folder) {
    std::printf("writing a DICOMDIR of %d image records into %s ...\n", kRecords, folder.c_str());
    std::fflush(stdout);
    const std::string command = "sh " + Quoted(CIRROLIFT_DICOMDIR_FIXTURE_SCRIPT) + " --bench " +
                                Quoted(folder.string()) + " " + std::to_string(kRecords);
    return Run(command) ? (folder / "bench" / "DICOMDIR").string() : std::string();
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path scratch;
    std::string dicomDir;
    if (argc > 1) {
        dicomDir = argv[1];
    } else {
        scratch = std::filesystem::temp_directory_path() / "cirrolift-bench-dicomdir";
        dicomDir = MakeBenchDicomDir(scratch);
        if (dicomDir.empty()) {
            std::fprintf(stderr, "the fixture script failed\n");
            return 1;
        }
    }

    bool imported = true;
    bool dumped = true;
    const std::string dump = "dcmdump " + Quoted(dicomDir) + " >/dev/null 2>&1";
    const PairTimes times = BestOfTurns(
        [&] {
            CPatientList list;
            imported = imported && ImportDicomDir(dicomDir, list);
            return list.CollectDocuments().size();
        },
        [&] {
            dumped = dumped && Run(dump);
            return size_t{0};
        },
        kRuns);
    // The whole source for comparison: import, confirmation and a look at every file.
    BestTime source;
    for (int run = 0; run < kRuns; ++run) {
        TimeRound(
            [&] {
                std::vector<std::string> found;
                YesPrompter yes;
                AddDicomDirFiles(found, dicomDir, yes);
                return found.size();
            },
            source);
    }
    const size_t documents = times.ours.count;
    const double importSeconds = times.ours.seconds;
    const double dumpSeconds = times.peer.seconds;

    if (!scratch.empty()) {
        std::filesystem::remove_all(scratch);
    }
    if (!imported || !dumped) {
        std::fprintf(stderr, "%s\n", imported ? "dcmdump failed" : "the import failed");
        return 1;
    }
    std::printf("DICOMDIR          %s\n", dicomDir.c_str());
    std::printf("documents         %zu\n", documents);
    std::printf("ImportDicomDir    %.3f s  (%.0f records/s)\n", importSeconds,
                documents / importSeconds);
    std::printf("AddDicomDirFiles  %.3f s  (%zu files found)\n", source.seconds, source.count);
    std::printf("dcmdump           %.3f s  (%.0f records/s)\n", dumpSeconds,
                documents / dumpSeconds);
    std::printf("ratio             %.2f x dcmdump (goal: at most 1.50)\n",
                importSeconds / dumpSeconds);
    return 0;
}
