// Writes the fuzz targets' first inputs from real data:
//
//   fuzz_make_seeds FIXTURES OUTDIR
//
// FIXTURES is the folder tests/data/make-dicomdir-fixtures.sh wrote (DICOMDIRs made by DCMTK's
// dcmmkdir). OUTDIR/<target>/ receives the DICOMDIRs themselves, patient list archives of their
// imports, images for the header reader, the url-encoded forms the client sends and the
// multipart body of an upload.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "protocol/CheckNumber.h"
#include "protocol/Endpoints.h"
#include "protocol/FormFields.h"
#include "protocol/Multipart.h"
#include "protocol/UrlEncoding.h"
#include "studymodel/Archive.h"
#include "studymodel/DicomDirImport.h"
#include "studymodel/PatientList.h"

namespace {

// A file that cannot be opened reads as an empty string rather than an error, which is why main
// tests the images for emptiness before it writes them.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The flush is part of the result: a write that fails only when the buffer goes out would
// otherwise pass as success. The stream makes no folders, so OUTDIR and its target folders must
// exist already.
bool WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out.flush());
}

// Four url-encoded bodies. The password holds a space, a percent sign, an ampersand, an equals
// sign and quotes, so that the encoder has something to escape, and the check numbers are computed
// from the stamp so that they belong to it.
std::vector<std::string> Forms() {
    const std::string stamp = "20240513093000005";
    const std::vector<std::vector<FormField>> forms = {
        {{field::kUserName, "bob"}, {field::kPassword, "p@ss w%rd&=\"x\""}},
        {{field::kTimeStamp, stamp},
         {field::kCheckNumber, ComputeCheckNumber(stamp)},
         {field::kUser, "bob"}},
        {{field::kTimeStamp, stamp},
         {field::kCheckNumber, ComputeCheckNumber(stamp)},
         {field::kNumbersOnly, kNumbersOnlyValue},
         {field::kPrefix, kVirtualCdPrefix}},
        {{field::kAccessCode, "Q123456789012"},
         {field::kFile, "IMAGES\\IM1"},
         {field::kExpire, "30"},
         {field::kStudyUid, "1.2.3"},
         {field::kSeriesUid, "1.2.3.4"},
         {field::kSeriesNo, "7"},
         {field::kPatientId, "PID1"}},
    };
    std::vector<std::string> bodies;
    for (const auto& form : forms) {
        bodies.push_back(EncodeFormBody(SortedFields(form)));
    }
    return bodies;
}

// One text part, then one file part, then the closing line, with every part ended by kPartEnd. The
// file name carries a path and quotes on purpose, to put both into the part's head.
std::string UploadBody(const std::string& fileBytes) {
    const std::string boundary = kFallbackBoundary;
    return TextPartHead(boundary, field::kAccessCode) + "Q123456789012" + kPartEnd +
           FilePartHead(boundary, field::kFile, "/media/cd/IMAGES/IM\"1\"", "application/dicom") +
           fileBytes + kPartEnd + MultipartClosing(boundary);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: fuzz_make_seeds FIXTURES OUTDIR\n";
        return 2;
    }
    const std::string fixtures = argv[1];
    const std::string out = argv[2];
    // Once false it stays false: every later step is joined with &&, so nothing more is written
    // after the first failure, though the loops run to their end.
    bool ok = true;
    int n = 0;
    for (const char* media : {"basic/DICOMDIR", "lower/dicomdir"}) {
        const std::string dicomDir = fixtures + "/" + media;
        // Both folder names are five letters long: "basic/DICOMDIR" gives the seed name "basic"
        // and "lower/dicomdir" gives "lower".
        const std::string name = std::string(media).substr(0, 5);
        CPatientList list;
        ok = ok && ImportDicomDir(dicomDir, list) && !list.m_patients.empty();
        const std::vector<uint8_t> archive = WritePatientListArchive(list);
        ok = ok && WriteAll(out + "/dicomdir_import/" + name, ReadAll(dicomDir));
        ok = ok &&
             WriteAll(out + "/archive_reader/" + name, std::string(archive.begin(), archive.end()));
    }
    for (const std::string& body : Forms()) {
        // The counter runs before use, so the names are form1 to form4; the same body seeds both
        // form targets.
        const std::string name = "form" + std::to_string(++n);
        ok = ok && WriteAll(out + "/url_encoding/" + name, body);
        ok = ok && WriteAll(out + "/service_form/" + name, body);
    }
    const std::string image = ReadAll(fixtures + "/basic/IMAGES/IM000001");
    for (const char* file : {"IM000001", "IM000003", "PR000001"}) {
        const std::string bytes = ReadAll(fixtures + "/basic/IMAGES/" + file);
        ok = ok && !bytes.empty() && WriteAll(out + "/dicom_header/" + file, bytes);
    }
    // The upload target's first byte is the size of the pieces the body arrives in.
    ok = ok && !image.empty() && WriteAll(out + "/upload_body/dicom", "\xff" + UploadBody(image));
    // A first byte of 6 makes the target feed pieces of 7 bytes, so part heads are split across
    // calls. The 0xff above is not below 64 and feeds its body whole.
    ok = ok && WriteAll(out + "/upload_body/text", "\x06" + UploadBody("hello"));
    if (!ok) {
        std::cerr << "fuzz_make_seeds: could not write the seeds from " << fixtures << "\n";
    }
    return ok ? 0 : 1;
}
