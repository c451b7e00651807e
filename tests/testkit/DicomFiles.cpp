/*
 * Makes DICOM files for tests by writing a text dump and having the DCMTK tools dump2dcm and
 * dcmmkdir, found on PATH, turn it into the real thing. MakeDicomDir creates its images through
 * MakeDicom and then indexes them. When a tool fails, a runtime_error carries its error output.
 */
#include "testkit/DicomFiles.h"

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

std::string DicomLikeBytes(std::size_t tail) {
    // A DICOM file is recognised by "DICM" after a preamble of 128 bytes. The tail is filler and
    // no valid data set, so the result has the signature but cannot be parsed; its size is 132
    // plus tail.
    return std::string(128, '\0') + "DICM" + std::string(tail, 'x');
}

std::string MakeDicom(const TempFolder& folder, const std::string& relative,
                      const std::string& patientName) {
    DicomFields fields;
    fields.patientName = patientName;
    return MakeDicom(folder, relative, fields);
}

namespace {

// An empty value leaves the element out altogether, which is how a test gets a file without, say,
// a study date.
void AddLine(std::string& dump, const char* tag, const char* vr, const std::string& value) {
    if (!value.empty()) {
        dump += std::string(tag) + " " + vr + " [" + value + "]\n";
    }
}

}  // namespace

std::string MakeDicom(const TempFolder& folder, const std::string& relative,
                      const DicomFields& fields) {
    const std::string path = folder.Path(relative);
    const int n = ++g_nextUid;
    // The process ID keeps test programs running side by side apart, and the counter the files
    // within one process.
    const std::string uid =
        "1.2.826.0.1.3680043.2.1143." + std::to_string(::getpid()) + "." + std::to_string(n);
    std::string dump = "(0008,0016) UI =SecondaryCaptureImageStorage\n";
    AddLine(dump, "(0008,0018)", "UI", uid + ".1");
    AddLine(dump, "(0008,0020)", "DA", fields.studyDate);
    AddLine(dump, "(0008,0030)", "TM", "120000");
    AddLine(dump, "(0008,0060)", "CS", fields.modality);
    AddLine(dump, "(0008,1030)", "LO", fields.studyDescription);
    AddLine(dump, "(0010,0010)", "PN", fields.patientName);
    // An empty patient ID is replaced, for example by "ID7" for the seventh file, and does not
    // leave the element out. The study and series UIDs below work alike, so files share a study
    // only when the caller passes the same UID.
    AddLine(dump, "(0010,0020)", "LO",
            fields.patientId.empty() ? "ID" + std::to_string(n) : fields.patientId);
    AddLine(dump, "(0010,0030)", "DA", fields.birthDate);
    AddLine(dump, "(0020,000d)", "UI", fields.studyUid.empty() ? uid + ".2" : fields.studyUid);
    AddLine(dump, "(0020,000e)", "UI", fields.seriesUid.empty() ? uid + ".3" : fields.seriesUid);
    AddLine(dump, "(0020,0010)", "SH", "1");
    AddLine(dump, "(0020,0011)", "IS", "1");
    AddLine(dump, "(0020,0013)", "IS", "1");
    std::string dumpPath = folder.WriteFile(relative + ".dump", dump);
    std::vector<std::string> argv = {"dump2dcm", "--write-xfer-little", dumpPath, path};
    std::vector<std::string> valueFiles;
    // Raw bytes do not fit into a text dump, so they go to a file of their own, and the line names
    // it after the equals sign. The stream closes at the end of the statement, so the dump is
    // complete before the tool runs.
    const auto addValue = [&](const char* line, const std::string& bytes, const char* suffix) {
        valueFiles.push_back(folder.WriteFile(relative + suffix, bytes));
        std::ofstream(dumpPath, std::ios::app) << line << valueFiles.back() << "\n";
    };
    if (!fields.privateBytes.empty()) {
        // In DICOM this element reserves a block of private elements for the named creator: its 10
        // covers (0009,1000) to (0009,10ff), and so the element added next.
        std::ofstream(dumpPath, std::ios::app) << "(0009,0010) LO [CIRROLIFT TEST]\n";
        addValue("(0009,1010) OB =", fields.privateBytes, ".private");
    }
    if (!fields.pixelBytes.empty()) {
        addValue("(7fe0,0010) OB =", fields.pixelBytes, ".pixels");
    }
    const ProgramRun run = RunProgram(argv);
    // The helper files go before the exit code is looked at, so a failed conversion does not leave
    // them behind.
    fs::remove(dumpPath);
    for (const std::string& valueFile : valueFiles) {
        fs::remove(valueFile);
    }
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
        // Numbering starts at IM1. DICOM allows at most eight characters in a component of a file
        // ID, upper-case letters, digits and underscore, and these names keep to that.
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
