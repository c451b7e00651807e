/*
 * Tests ReadDicomHeader on files made on the spot: a table of whole and broken files, one file cut
 * at many lengths, and a name in another character set. The signature alone decides between Dicom
 * and NotDicom, so a damaged file that has it still counts as Dicom, with the fields that could
 * not be read left empty. Valid files are made by the test kit or by DCMTK's dump2dcm, the others
 * byte by byte.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "studymodel/DicomHeader.h"
#include "support/FileSystem.h"
#include "testkit/ChildProcess.h"
#include "testkit/TempFolder.h"
#include "testkit/DicomFiles.h"

namespace {

std::string ReadAll(const std::string& path) {
    // Binary mode keeps the bytes unchanged, so the offsets of the cuts below are those of the
    // file itself.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

HeaderRead ReadHeaderOf(const std::string& path, DicomHeader& header) {
    CReadFile file(path);
    FileKind kind = FileKind::Other;
    std::uint64_t size = 0;
    // The reader is given the size, so the file is measured first. EXPECT is used because
    // GoogleTest's ASSERT macros cannot stand in a function that returns a value.
    EXPECT_TRUE(file.Measure(kind, size)) << path;
    return ReadDicomHeader(file, size, header);
}

DicomFields TwoStudyFields() {
    DicomFields fields;
    fields.patientName = "ROE^JANE";
    fields.patientId = "PID-7";
    fields.birthDate = "19700203";
    fields.studyDate = "20240513";
    fields.studyDescription = "CHEST PA";
    fields.modality = "CR";
    fields.studyUid = "1.2.3.4";
    fields.seriesUid = "1.2.3.4.5";
    return fields;
}

struct HeaderCase {
    // Also becomes part of the test's name, so labels must stay distinct after the clean-up at the
    // end of the table's instantiation.
    const char* label;
    // Writes the file into the folder and returns its path.
    std::function<std::string(const TempFolder&)> make;
    HeaderRead read;
    DicomHeader expected;
};

DicomHeader ExpectedFull() {
    // The values are matched to DicomHeader's members by position, so this list has to follow
    // their order of declaration. They repeat what TwoStudyFields writes.
    return {"ROE^JANE", "PID-7", "19700203", "20240513", "CHEST PA", "CR", "1.2.3.4", "1.2.3.4.5"};
}

// A header longer than one read: a private value before the patient spans several reads.
DicomFields LongHeaderFields() {
    DicomFields fields = TwoStudyFields();
    fields.privateBytes = std::string(150 * 1024, '\x11');
    return fields;
}

// The lambdas put off writing the files until a test has its temporary folder. The signature takes
// bytes 128 to 131, so a file needs at least 132 bytes to hold it; the one with 130 is too short.
const HeaderCase kCases[] = {
    {"full header", [](const TempFolder& dir) { return MakeDicom(dir, "a.dcm", TwoStudyFields()); },
     HeaderRead::Dicom, ExpectedFull()},
    {"header before large pixel data",
     [](const TempFolder& dir) {
         DicomFields fields = TwoStudyFields();
         // 307,200 bytes of pixel data must make no difference to the fields.
         fields.pixelBytes = std::string(300 * 1024, '\x5a');
         return MakeDicom(dir, "p.dcm", fields);
     },
     HeaderRead::Dicom, ExpectedFull()},
    {"header longer than the first read",
     [](const TempFolder& dir) { return MakeDicom(dir, "l.dcm", LongHeaderFields()); },
     HeaderRead::Dicom, ExpectedFull()},
    {"no signature",
     [](const TempFolder& dir) { return dir.WriteFile("n.txt", std::string(400, 'x')); },
     HeaderRead::NotDicom,
     {}},
    {"shorter than the signature",
     [](const TempFolder& dir) { return dir.WriteFile("s.dcm", std::string(130, '\0')); },
     HeaderRead::NotDicom,
     {}},
    {"signature in lower case",
     [](const TempFolder& dir) { return dir.WriteFile("c.dcm", std::string(128, '\0') + "dicm"); },
     HeaderRead::NotDicom,
     {}},
    {"signature then garbage",
     [](const TempFolder& dir) {
         std::string bytes = std::string(128, '\0') + "DICM";
         for (int i = 0; i < 5000; ++i) {
             // A fixed pattern, so a failure can be repeated: the first values are 0, 138 and 25.
             bytes += static_cast<char>((i * 7919) % 251);
         }
         return dir.WriteFile("g.dcm", bytes);
     },
     HeaderRead::Dicom,
     {}},
    {"signature and nothing else",
     [](const TempFolder& dir) { return dir.WriteFile("e.dcm", std::string(128, '\0') + "DICM"); },
     HeaderRead::Dicom,
     {}},
};

// GoogleTest finds this function by the argument's type and prints the label in place of the
// struct's raw bytes.
void PrintTo(const HeaderCase& c, std::ostream* out) {
    *out << c.label;
}

class DicomHeaderRead : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(DicomHeaderRead, ReadsWhatTheFileHolds) {
    const HeaderCase& c = GetParam();
    TempFolder dir;
    DicomHeader header;
    // The rows that expect an empty name would fail if the reader kept this, so it must reset the
    // header even when the file is not DICOM.
    header.strPatientName = "left over";
    EXPECT_EQ(ReadHeaderOf(c.make(dir), header), c.read);
    EXPECT_EQ(header.strPatientName, c.expected.strPatientName);
    EXPECT_EQ(header.strPatientId, c.expected.strPatientId);
    EXPECT_EQ(header.strBirthDate, c.expected.strBirthDate);
    EXPECT_EQ(header.strStudyDate, c.expected.strStudyDate);
    EXPECT_EQ(header.strStudyDescription, c.expected.strStudyDescription);
    EXPECT_EQ(header.strModality, c.expected.strModality);
    EXPECT_EQ(header.strStudyUid, c.expected.strStudyUid);
    EXPECT_EQ(header.strSeriesUid, c.expected.strSeriesUid);
}

INSTANTIATE_TEST_SUITE_P(Files, DicomHeaderRead, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HeaderCase>& info) {
                             std::string name = info.param.label;
                             // GoogleTest accepts just letters, digits and underscores here: "full
                             // header" becomes "full_header".
                             for (char& c : name) {
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             }
                             return name;
                         });

// A file cut anywhere gives what was read before the cut, never a crash or a wait.
TEST(DicomHeaderCut, EveryCutReadsThePartBeforeIt) {
    TempFolder dir;
    const std::string whole = ReadAll(MakeDicom(dir, "whole.dcm", TwoStudyFields()));
    // 132 is 128 bytes of preamble plus the 4 of the signature, so even the shortest cut counts as
    // DICOM. The odd step gives 132, 139, 146 and so on, which puts cuts at both even and odd
    // offsets, inside values as well as between them.
    for (std::size_t cut = 132; cut < whole.size(); cut += 7) {
        const std::string path = dir.WriteFile("cut.dcm", whole.substr(0, cut));
        DicomHeader header;
        EXPECT_EQ(ReadHeaderOf(path, header), HeaderRead::Dicom) << cut;
        // A name is given whole or not at all; a part such as "ROE^J" would look like a different
        // patient.
        EXPECT_TRUE(header.strPatientName.empty() || header.strPatientName == "ROE^JANE") << cut;
    }
}

// A name stored in Latin-1 is shown in UTF-8.
TEST(DicomHeaderCharset, NamesInAnotherCharacterSetAreConverted) {
    TempFolder dir;
    const std::string dump = dir.WriteFile("l1.dump",
                                           "(0008,0005) CS [ISO_IR 100]\n"
                                           "(0008,0016) UI =SecondaryCaptureImageStorage\n"
                                           "(0008,0018) UI [1.2.3.9]\n"
                                           "(0010,0010) PN [M\xDCLLER^J\xD6RG]\n");
    const std::string path = dir.Path("l1.dcm");
    // dump2dcm turns the text into a DICOM file and has to be installed where the tests run. Its
    // error output goes into the failure message.
    const ProgramRun made = RunProgram({"dump2dcm", "--write-xfer-little", dump, path});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    DicomHeader header;
    EXPECT_EQ(ReadHeaderOf(path, header), HeaderRead::Dicom);
    // ISO_IR 100 in (0008,0005) declares Latin-1, so the single byte DC becomes C3 9C and D6
    // becomes C3 96.
    EXPECT_EQ(header.strPatientName, "M\xC3\x9CLLER^J\xC3\x96RG");
}

}  // namespace
