// Header reading benchmark, run by hand:
//
//     bench_header_read [DIR] [FILES]
//
// Makes (once) FILES copies (default 20000) of one DICOM image made with dump2dcm (a usual
// header, then 64 kB of pixel data) in 100 folders below DIR. Then times, in the same run and on
// the same warm files, the summary's reading of each file (open, measure, header up to the
// pixel data) against a plain DCMTK loop: DcmFileFormat::loadFileUntilTag up to the pixel data
// and the same eight attributes taken from it. One thread each; best of five rounds, taken in
// turns.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/oflog/oflog.h>

#include "BestTimes.h"
#include "upload/FileExamination.h"

namespace {

std::vector<std::string> MakeFiles(const std::string& root, int files) {
    // The paths are worked out first, because they are returned whether or not the files exist
    // already. File 12345 is series45/IM12345.dcm; the folders made further down must follow the
    // same i % 100.
    std::vector<std::string> paths;
    for (int i = 0; i < files; ++i) {
        paths.push_back(root + "/series" + std::to_string(i % 100) + "/IM" + std::to_string(i) +
                        ".dcm");
    }
    // The count is in the marker's name, so another count makes the files anew. The marker is
    // written last, so a run that broke off half-way is started over.
    const std::string marker = root + "/.complete-" + std::to_string(files);
    struct stat st;
    if (::stat(marker.c_str(), &st) == 0) {
        return paths;
    }
    std::printf("making %d files below %s ...\n", files, root.c_str());
    ::mkdir(root.c_str(), 0755);
    const std::string dump = root + "/image.dump";
    const std::string pixels = root + "/image.pixels";
    const std::string image = root + "/image.dcm";
    // 64 KiB matches the 128 rows by 256 columns of 2 bytes described in the dump: 128 * 256 * 2 =
    // 65536. The temporary stream closes at the end of the statement, so dump2dcm finds the file
    // complete.
    std::ofstream(pixels, std::ios::binary) << std::string(64 * 1024, '\x42');
    std::ofstream(dump) << "(0008,0016) UI =CTImageStorage\n"
                           "(0008,0018) UI [1.2.826.0.1.3680043.2.1143.77.1]\n"
                           "(0008,0020) DA [20240513]\n"
                           "(0008,0030) TM [093000]\n"
                           "(0008,0060) CS [CT]\n"
                           "(0008,0070) LO [Bench Scanner Maker]\n"
                           "(0008,1030) LO [CT HEAD WITHOUT CONTRAST]\n"
                           "(0008,103e) LO [AXIAL 5MM]\n"
                           "(0010,0010) PN [DOE^JOHN]\n"
                           "(0010,0020) LO [P000123]\n"
                           "(0010,0030) DA [19600101]\n"
                           "(0010,0040) CS [M]\n"
                           "(0018,0050) DS [5.0]\n"
                           "(0020,000d) UI [1.2.826.0.1.3680043.2.1143.77.2]\n"
                           "(0020,000e) UI [1.2.826.0.1.3680043.2.1143.77.3]\n"
                           "(0020,0011) IS [2]\n"
                           "(0020,0013) IS [1]\n"
                           "(0028,0002) US 1\n"
                           "(0028,0004) CS [MONOCHROME2]\n"
                           "(0028,0010) US 128\n"
                           "(0028,0011) US 256\n"
                           "(0028,0100) US 16\n"
                           "(0028,0101) US 16\n"
                           "(0028,0102) US 15\n"
                           "(0028,0103) US 1\n"
                           "(7fe0,0010) OW ="
                        << pixels << "\n";
    // On failure the process ends before the marker exists, so the next run tries again.
    if (std::system(("dump2dcm -q --write-xfer-little '" + dump + "' '" + image + "'").c_str()) !=
        0) {
        std::fprintf(stderr, "dump2dcm failed\n");
        std::exit(1);
    }
    // The image is read once and each copy is written from memory. The copies being identical, a
    // difference between the two named counts points to a reader and not to the data.
    std::ifstream in(image, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int i = 0; i < files; ++i) {
        ::mkdir((root + "/series" + std::to_string(i % 100)).c_str(), 0755);
        std::ofstream(paths[i], std::ios::binary) << bytes;
    }
    std::ofstream(marker) << "done\n";
    return paths;
}

// Counts the files in which a patient name was found. The count guards the comparison: a side that
// fails quickly on files shows a lower number beside its speed.
size_t Ours(const std::vector<std::string>& paths) {
    size_t named = 0;
    for (const std::string& path : paths) {
        const FileFacts facts = ExamineFile(path);
        named += !facts.header.strPatientName.empty();
    }
    return named;
}

size_t PlainDcmtk(const std::vector<std::string>& paths) {
    // The patient name must stay first, since the count below looks at values[0].
    const DcmTagKey tags[] = {DCM_PatientName,      DCM_PatientID,        DCM_PatientBirthDate,
                              DCM_StudyDate,        DCM_StudyDescription, DCM_Modality,
                              DCM_StudyInstanceUID, DCM_SeriesInstanceUID};
    size_t named = 0;
    for (const std::string& path : paths) {
        DcmFileFormat format;
        if (format
                .loadFileUntilTag(path.c_str(), EXS_Unknown, EGL_noChange, DCM_MaxReadLength,
                                  ERM_autoDetect, DCM_PixelData)
                .bad()) {
            // A file that cannot be loaded costs its time but is not counted as named.
            continue;
        }
        OFString values[sizeof tags / sizeof tags[0]];
        for (size_t i = 0; i < sizeof tags / sizeof tags[0]; ++i) {
            // The result is not checked: an attribute that is missing leaves an empty string.
            format.getDataset()->findAndGetOFString(tags[i], values[i]);
        }
        named += !values[0].empty();
    }
    return named;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string root = argc > 1 ? argv[1] : "/tmp/cirrolift-bench-headers";
    const int files = argc > 2 ? std::atoi(argv[2]) : 20000;
    const std::vector<std::string> paths = MakeFiles(root, files);
    // Switched off before the timing, so that DCMTK's messages neither cost time nor mix with the
    // figures.
    OFLog::getLogger("dcmtk").setLogLevel(OFLogger::OFF_LOG_LEVEL);

    Ours(paths);  // warm the caches for both
    // Each side runs five times, the default of BestOfTurns, and the count printed is that of its
    // last round.
    const PairTimes times =
        BestOfTurns([&] { return Ours(paths); }, [&] { return PlainDcmtk(paths); });
    // With 20,000 files, 1.6 s for ours and 2.0 s for the peer give 12,500 and 10,000 files/s and
    // a ratio of 1.25.
    std::printf(
        "header reading   ours %8.0f files/s (%zu named)   loadFileUntilTag %8.0f files/s "
        "(%zu named)   ratio %.2f\n",
        files / times.ours.seconds, times.ours.count, files / times.peer.seconds, times.peer.count,
        times.Ratio());
    std::printf("                 cpu: ours %.3f s, loadFileUntilTag %.3f s   ratio %.2f\n",
                times.ours.cpuSeconds, times.peer.cpuSeconds, times.CpuRatio());
    std::printf("(ratio = our speed / the plain loop's; goal: at least 0.9)\n");
    return 0;
}
