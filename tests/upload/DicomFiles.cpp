/*
 * Builds DICOM test input by running DCMTK's command-line tools, so those tools must be installed
 * where the tests run. A text dump of the data set is written into the temp folder and turned into
 * a binary file. The DICOMDIR builder repeats that for each patient, then indexes the results in
 * one further run. A tool that exits with a nonzero code becomes an exception carrying its error
 * output. Calls share one atomic counter, which keeps their identifiers apart.
 */
#include "upload/DicomFiles.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "testkit/ChildProcess.h"

namespace fs = std::filesystem;

namespace {

// Each file gets its own UIDs and patient ID.
std::atomic<int> g_nextUid{0};

}  // namespace

std::string MakeDicom(const TempFolder& folder, const std::string& relative,
                      const std::string& patientName) {
    const std::string path = folder.Path(relative);
    const int n = ++g_nextUid;
    // The process ID separates test programs running side by side, and the counter separates files
    // within one. Process 4321's second file gets a base ending in 4321.2, then .1 for the
    // instance, .2 for the study and .3 for the series, so no two files share a study.
    const std::string uid =
        "1.2.826.0.1.3680043.2.1143." + std::to_string(::getpid()) + "." + std::to_string(n);
    const std::string dump = folder.WriteFile(relative + ".dump",
                                              "(0008,0016) UI =SecondaryCaptureImageStorage\n"
                                              "(0008,0018) UI [" +
                                                  uid +
                                                  ".1]\n"
                                                  "(0008,0020) DA [20240101]\n"
                                                  "(0008,0030) TM [120000]\n"
                                                  "(0008,0060) CS [OT]\n"
                                                  "(0010,0010) PN [" +
                                                  patientName +
                                                  "]\n"
                                                  "(0010,0020) LO [ID" +
                                                  std::to_string(n) +
                                                  "]\n"
                                                  "(0020,000d) UI [" +
                                                  uid +
                                                  ".2]\n"
                                                  "(0020,000e) UI [" +
                                                  uid +
                                                  ".3]\n"
                                                  "(0020,0010) SH [1]\n"
                                                  "(0020,0011) IS [1]\n"
                                                  "(0020,0013) IS [1]\n");
    const ProgramRun run = RunProgram({"dump2dcm", "--write-xfer-little", dump, path});
    // Removed before the exit code is checked, so a failed conversion leaves no dump behind
    // either.
    fs::remove(dump);
    if (run.exitCode != 0) {
        throw std::runtime_error("dump2dcm failed for " + path + ": " + run.err);
    }
    return path;
}

std::string MakeDicomDir(const TempFolder& folder, const std::string& relative,
                         const std::vector<std::string>& patients) {
    // The files are named relative to the medium's folder, as they are on a medium.
    const std::string medium = folder.MakeDir(relative);
    std::vector<std::string> argv = {"dcmmkdir",          "-q", "+I", "+id", medium, "+D",
                                     medium + "/DICOMDIR"};
    for (size_t i = 0; i < patients.size(); ++i) {
        // Numbering starts at 1, so patients[0] becomes IMAGES/IM1. MakeDicom needs the path from
        // the temp folder, while dcmmkdir gets the bare id, which it resolves against the +id
        // folder. The name has no extension because DICOM file IDs allow no dot.
        const std::string id = "IMAGES/IM" + std::to_string(i + 1);
        MakeDicom(folder, relative + "/" + id, patients[i]);
        argv.push_back(id);
    }
    const ProgramRun run = RunProgram(argv);
    if (run.exitCode != 0) {
        throw std::runtime_error("dcmmkdir failed in " + folder.Path(relative) + ": " + run.err);
    }
    return folder.Path(relative + "/DICOMDIR");
}
