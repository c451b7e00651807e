/*
 * Imports DICOMDIR media into a CPatientList and checks the resulting tree of patients, cases,
 * studies, series and documents. Some tests read a prepared DICOMDIR; others build TestRecord
 * trees with the helpers below, which the fixture writes to a temporary folder and imports, or
 * write raw bytes for input that is damaged or malformed. The fixture sets a fixed local time
 * before each test and removes it afterwards, because generated keys and UIDs contain the time.
 * Their remaining digits vary, so they are matched by pattern and compared with each other.
 */
#include <dcmtk/dcmdata/dcdict.h>
#include <dcmtk/oflog/oflog.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <vector>

#include "studymodel/DicomDirImport.h"
#include "studymodel/DicomDirTestSupport.h"
#include "studymodel/PatientList.h"
#include "studymodel/TestDicomDirBuilder.h"
#include "support/TimeStamp.h"

namespace {

// A time stamp of 16 characters (millisecond 5) followed by 3 to 7 digits.
const std::regex kRecordKey(R"(2024051309300005\d{3,7})");
// Digits, ".", the same time stamp, ".", digits.
const std::regex kFallbackUid(R"(\d{3,7}\.2024051309300005\.\d{3,7})");

// Gives access by index to the patients in list order. The pointers refer to the list's own
// elements and must not be used after the list is changed.
std::vector<const COMPatient*> Patients(const CPatientList& list) {
    std::vector<const COMPatient*> patients;
    for (const COMPatient& patient : list.m_patients) {
        patients.push_back(&patient);
    }
    return patients;
}

// An empty fileId leaves ReferencedFileID out altogether. A record that has the attribute with an
// empty value must be built by hand, as emptyId is further down.
TestRecord Image(const std::string& fileId, const std::string& instanceNumber = "1") {
    TestRecord image{"IMAGE", {{"InstanceNumber", instanceNumber}}, {}};
    if (!fileId.empty()) {
        image.attributes.push_back({"ReferencedFileID", fileId});
    }
    return image;
}

// An empty uid leaves out the series number as well as the UID, so one call sets up both of the
// values the import has to generate. The description carries the uid, which tells apart series
// that are otherwise alike.
TestRecord Series(const std::string& uid, const std::string& modality,
                  std::vector<TestRecord> images) {
    TestRecord series{"SERIES",
                      {{"Modality", modality}, {"SeriesDescription", "Desc " + uid}},
                      std::move(images)};
    if (!uid.empty()) {
        series.attributes.push_back({"SeriesInstanceUID", uid});
        series.attributes.push_back({"SeriesNumber", "7"});
    }
    return series;
}

// Sets a date but no time, so a test about the time has to build its own record.
TestRecord Study(const std::string& uid, std::vector<TestRecord> series) {
    return TestRecord{
        "STUDY", {{"StudyInstanceUID", uid}, {"StudyDate", "20240513"}}, std::move(series)};
}

// The PatientID is the same for all patients made here; the test that keeps equal IDs apart relies
// on it.
TestRecord Patient(const std::string& name, std::vector<TestRecord> studies) {
    return TestRecord{"PATIENT", {{"PatientName", name}, {"PatientID", "ID"}}, std::move(studies)};
}

class DicomDirImportTest : public ::testing::Test {
protected:
    // Hour 9, minute 30, second 0 and millisecond 5 come out as 09, 30, 00 and 05, which makes the
    // 16 characters 2024051309300005 that kRecordKey and kFallbackUid expect. Changing this time
    // means changing both patterns.
    void SetUp() override {
        SetLocalTimeSource([] { return LocalTime{2024, 5, 13, 9, 30, 0, 5}; });
    }
    // The time source is set outside the fixture object, so without this the fixed time would stay
    // in place for tests that run later.
    void TearDown() override { SetLocalTimeSource({}); }

    // Writes records as a DICOMDIR and imports it into m_list.
    void Import(const std::vector<TestRecord>& records) {
        // A failed ASSERT in a helper ends the helper but not the test that called it, so the
        // tests check the sizes they depend on again.
        const std::string path = m_dir.Path("DICOMDIR");
        ASSERT_TRUE(WriteTestDicomDir(path, records));
        ASSERT_TRUE(ImportDicomDir(path, m_list));
    }

    // The studies of the list's only patient.
    const std::vector<COMStudy>& OnlyStudies() {
        // Returns a reference into m_list, good until the list changes, for instance through
        // another Import. A patient without studies has no case, and at(0) then throws.
        EXPECT_EQ(m_list.m_patients.size(), 1u);
        EXPECT_EQ(m_list.m_patients.front().m_cases.size(), 1u);
        return m_list.m_patients.front().m_cases.at(0).m_studies;
    }

    TempFolder m_dir;
    CPatientList m_list;
};

TEST_F(DicomDirImportTest, ReadsEveryPatientOfTheMediaInRecordOrder) {
    // Stops at once when the folder of prepared media is not set; the path below would otherwise
    // start at the root of the file system.
    ASSERT_FALSE(DicomDirFixtures().empty());
    ASSERT_TRUE(ImportDicomDir(DicomDirFixtures() + "/basic/DICOMDIR", m_list));

    // The import sets this value itself. It also does so when it finds no patients, as later tests
    // show.
    EXPECT_EQ(m_list.m_nImportKind, 3);
    const auto patients = Patients(m_list);
    ASSERT_EQ(patients.size(), 2u);
    EXPECT_EQ(patients[0]->m_strPatientName, "DOE^JOHN");
    EXPECT_EQ(patients[0]->m_strPatientID, "PID1");
    EXPECT_EQ(patients[1]->m_strPatientName, "ROE^JANE");
    EXPECT_EQ(patients[1]->m_strPatientID, "PID2");
    EXPECT_TRUE(std::regex_match(patients[0]->m_strKey, kRecordKey)) << patients[0]->m_strKey;
    // Both keys are made at the same fixed time, so the digits after the time stamp have to keep
    // them apart.
    EXPECT_NE(patients[0]->m_strKey, patients[1]->m_strKey);

    // The deeper file keeps all three components of its ID.
    const COMStudy& janesStudy = patients[1]->m_cases.at(0).m_studies.at(0);
    EXPECT_EQ(janesStudy.m_series.at(0).m_documents.at(0).m_strFileID, "IMAGES\\SUB\\IM000005");
}

TEST_F(DicomDirImportTest, GivesAPatientOneCaseHoldingItsStudiesInRecordOrder) {
    ASSERT_FALSE(DicomDirFixtures().empty());
    ASSERT_TRUE(ImportDicomDir(DicomDirFixtures() + "/basic/DICOMDIR", m_list));

    const COMPatient& john = m_list.m_patients.front();
    ASSERT_EQ(john.m_cases.size(), 1u);
    EXPECT_TRUE(std::regex_match(john.m_cases[0].m_strKey, kRecordKey));
    const std::vector<COMStudy>& studies = john.m_cases[0].m_studies;
    struct Expected {
        const char* uid;
        const char* dateTime;
        const char* accession;
        const char* description;
    };
    const Expected expected[] = {
        {"1.2.826.0.1.1", "20240513093000", "ACC-20240513", "Study of 20240513"},
        {"1.2.826.0.1.2", "20240514093000", "ACC-20240514", "Study of 20240514"},
        {"1.2.826.0.1.3", "20240515093000", "ACC-20240515", "Study of 20240515"},
    };
    // Must stop on a mismatch, since the loop uses the index of a study for expected[] too.
    ASSERT_EQ(studies.size(), std::size(expected));
    for (size_t i = 0; i < studies.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(studies[i].m_strStudyInstanceUID, expected[i].uid);
        EXPECT_EQ(studies[i].m_strStudyDateTime, expected[i].dateTime);
        // Both date members get the same joined text: date 20240513 and time 093000 give
        // 20240513093000.
        EXPECT_EQ(studies[i].m_strStudyDateTime2, expected[i].dateTime);
        EXPECT_EQ(studies[i].m_strAccessionNumber, expected[i].accession);
        EXPECT_EQ(studies[i].m_strStudyDescription, expected[i].description);
        EXPECT_TRUE(std::regex_match(studies[i].m_strKey, kRecordKey));
    }
}

TEST_F(DicomDirImportTest, FillsSeriesAndDocumentsAndLeavesPresentationStatesOut) {
    ASSERT_FALSE(DicomDirFixtures().empty());
    ASSERT_TRUE(ImportDicomDir(DicomDirFixtures() + "/basic/DICOMDIR", m_list));

    // The first study holds a CT series and a PR series; only the CT series is kept.
    const COMStudy& study = m_list.m_patients.front().m_cases.at(0).m_studies.at(0);
    ASSERT_EQ(study.m_series.size(), 1u);
    const COMSeries& series = study.m_series[0];
    EXPECT_EQ(series.m_strSeriesInstanceUID, "1.2.826.0.1.1.1");
    EXPECT_EQ(series.m_strSeriesNumber, "1");
    EXPECT_EQ(series.m_strModality, "CT");

    // InstanceNumber " 12" reads as 12, "abc" as 0.
    ASSERT_EQ(series.m_documents.size(), 2u);
    const COMDocument& first = series.m_documents[0];
    const COMDocument& second = series.m_documents[1];
    EXPECT_EQ(first.m_nInstanceNumber, 12);
    EXPECT_EQ(first.m_strDisplayName, "Image 12");
    EXPECT_EQ(first.m_strFileID, "IMAGES\\IM000001");
    EXPECT_EQ(second.m_nInstanceNumber, 0);
    EXPECT_EQ(second.m_strDisplayName, "Image 0");
    EXPECT_EQ(second.m_strFileID, "IMAGES\\IM000002");
    for (const COMDocument& document : series.m_documents) {
        EXPECT_EQ(document.m_strFileType, "DCM");
        // A document repeats the UID of the series that holds it.
        EXPECT_EQ(document.m_strSeriesInstanceUID, "1.2.826.0.1.1.1");
        EXPECT_EQ(document.m_strLabel, "");
        EXPECT_TRUE(std::regex_match(document.m_strKey, kRecordKey));
        // A document gets two generated keys of the same form, and they must differ from each
        // other.
        EXPECT_TRUE(std::regex_match(document.m_strAltKey, kRecordKey));
        EXPECT_NE(document.m_strKey, document.m_strAltKey);
    }
}

TEST_F(DicomDirImportTest, LeavesTheListUntouchedWhenThePathNamesNoFile) {
    WriteFile(m_dir.Path("folder/file"), "x");
    // A link whose target does not exist: the link itself is there, but following it leads to no
    // file.
    ASSERT_EQ(symlink((m_dir.Path("gone")).c_str(), (m_dir.Path("dangling")).c_str()), 0);
    COMPatient kept;
    kept.m_strKey = "KEEP";
    m_list.AddPatient(kept);
    // Any value other than the 3 that an import sets would do; it shows that a refused path leaves
    // this member alone as well as the patients.
    m_list.m_nImportKind = 9;

    for (const std::string& path :
         {std::string(), m_dir.Path("missing"), m_dir.Path("folder"), m_dir.Path("dangling")}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(ImportDicomDir(path, m_list));
        EXPECT_EQ(m_list.m_patients.size(), 1u);
        EXPECT_EQ(m_list.m_nImportKind, 9);
    }
}

TEST_F(DicomDirImportTest, ReadsNothingQuietlyFromAFileThatIsNoDicomDir) {
    ASSERT_FALSE(DicomDirFixtures().empty());
    // A DICOMDIR cut short in its records makes DCMTK complain on its default logger.
    const std::string cut = m_dir.Path("CUT");
    {
        std::ifstream in(DicomDirFixtures() + "/basic/DICOMDIR", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Keeps the first 1000 bytes, so the file starts like a real DICOMDIR and breaks off
        // later.
        WriteFile(cut, bytes.substr(0, 1000));
    }
    WriteFile(m_dir.Path("TEXT"), "not a DICOMDIR\n");
    // Lets warnings and errors through, so that an empty capture shows the import keeping DCMTK
    // quiet and not a logger that was silent already.
    OFLog::getLogger("dcmtk").setLogLevel(OFLogger::WARN_LOG_LEVEL);

    for (const std::string& path : {cut, m_dir.Path("TEXT")}) {
        SCOPED_TRACE(path);
        // Added anew in each round, because the import before it has emptied the list. An existing
        // file replaces the old contents even when nothing can be read from it.
        COMPatient stale;
        stale.m_strKey = "STALE";
        m_list.AddPatient(stale);
        StderrCapture capture;
        EXPECT_TRUE(ImportDicomDir(path, m_list));
        EXPECT_EQ(capture.Finish(), "");
        EXPECT_TRUE(m_list.m_patients.empty());
        EXPECT_EQ(m_list.m_nImportKind, 3);
    }
}

// Bytes of a little-endian number of the given width.
std::string Number(uint32_t value, size_t width) {
    // Lowest byte first: Number(0x1430, 2) gives 30 14. The width may be at most 4, as a shift by
    // 32 or more is undefined for a 32-bit value.
    std::string bytes;
    for (size_t i = 0; i < width; ++i) {
        bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// A data set of nothing but a Directory Record Sequence holding one record whose only element
// is a Directory Record Type of the given value: no preamble, no meta header, little endian.
// Linked, it also names that record as the root's first, so that a valid value reads as one
// patient; unlinked, it is the file the fault was first found with.
std::string RecordTypeOnly(const std::string& value, bool explicitVr, bool linked = true) {
    // Builds the part of an element before its value. Implicit VR has tag and 4-byte length, 8
    // bytes in all. Explicit VR puts the two letters after the tag and a 2-byte length, also 8
    // bytes, except for SQ, which has two zero bytes and a 4-byte length and so takes 12.
    auto header = [explicitVr](uint16_t group, uint16_t element, const char* vr, uint32_t length) {
        std::string bytes = Number(group, 2) + Number(element, 2);
        if (!explicitVr) {
            return bytes + Number(length, 4);
        }
        const bool sequence = std::string(vr) == "SQ";
        return bytes + vr + (sequence ? Number(0, 2) + Number(length, 4) : Number(length, 2));
    };
    // The length is taken from the value as given, with no padding added. That is why the
    // well-formed cases pass "PATIENT " with a space, which makes 8 bytes.
    const std::string element = header(0x0004, 0x1430, "CS", value.size()) + value;
    // An item tag carries no VR in either encoding, so it is spelled here and not through header.
    const std::string item = Number(0xFFFE, 2) + Number(0xE000, 2) + Number(element.size(), 4);
    // Only the header of the sequence is built here. Its length counts the 8 bytes of the item's
    // own header and the element inside it.
    const std::string sequence = header(0x0004, 0x1220, "SQ", item.size() + element.size());
    std::string root;
    if (linked) {
        // The root element holds the offset of the first record, counted from the start of the
        // file, so its own size has to be included. With explicit VR that is 12 bytes here plus 12
        // of sequence header, which gives 24, the place where the item starts. With implicit VR it
        // is 12 + 8 = 20.
        const size_t rootSize = header(0x0004, 0x1200, "UL", 4).size() + 4;
        root = header(0x0004, 0x1200, "UL", 4) + Number(rootSize + sequence.size(), 4);
    }
    return root + sequence + item + element;
}

// DCMTK throws while it reads some record types whose last component is longer than a code
// string may be, and leaks what it had made; such a file is no readable DICOMDIR and ends
// nothing. The ones DCMTK can cut to length read as before.
TEST_F(DicomDirImportTest, ReadsNothingFromARecordTypeTooLongForItsValueRepresentation) {
    struct Case {
        const char* label;
        std::string bytes;
        size_t patients;
    };
    // 8 + 62 = 70 characters, of which the last component has 62 where a code string allows 16.
    const std::string longLast = "PATIENT\\" + std::string(62, 'A');
    const Case cases[] = {
        {"well-formed patient record", RecordTypeOnly("PATIENT ", true), 1},
        {"well-formed, implicit VR", RecordTypeOnly("PATIENT ", false), 1},
        {"the 98 bytes first found", RecordTypeOnly(longLast, true, false), 0},
        {"long last of two components", RecordTypeOnly(longLast, true), 0},
        {"long last component, implicit VR", RecordTypeOnly(longLast, false), 0},
        {"one component of 17 characters, which DCMTK cuts",
         RecordTypeOnly(std::string(17, 'P'), true), 1},
        {"one component of 40 characters", RecordTypeOnly(std::string(40, 'P'), true), 0},
    };
    // Guards the layout of the unlinked case: 12 bytes of sequence header, 8 of item, 8 of element
    // header and 70 of value.
    ASSERT_EQ(cases[2].bytes.size(), 98u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The rounds share one path and one list, so a case that expects 0 patients after one that
        // gave 1 also shows that the old patient is dropped.
        const std::string path = m_dir.Path("DICOMDIR");
        WriteFile(path, c.bytes);
        StderrCapture capture;
        EXPECT_TRUE(ImportDicomDir(path, m_list));
        EXPECT_EQ(capture.Finish(), "");
        EXPECT_EQ(m_list.m_patients.size(), c.patients);
        EXPECT_EQ(m_list.m_nImportKind, 3);
    }
}

TEST_F(DicomDirImportTest, FindsItsDataDictionaryWithoutAnEnvironmentVariable) {
    // With the variable set, DCMTK could load the dictionary from there and the test would prove
    // nothing.
    ASSERT_EQ(std::getenv("DCMDICTPATH"), nullptr);
    Import({});
    EXPECT_TRUE(dcmDataDict.isDictionaryLoaded());
}

TEST_F(DicomDirImportTest, GivesAnEmptyListForARootWithoutRecords) {
    // A root without records counts as a successful import: Import requires a true result, and the
    // list ends up empty.
    Import({});
    EXPECT_TRUE(m_list.m_patients.empty());
    EXPECT_EQ(m_list.m_nImportKind, 3);
}

TEST_F(DicomDirImportTest, KeepsPatientsWithTheSamePatientIdApart) {
    // The second patient has no studies, which lets the same import show when a case is created.
    Import({Patient("A^A", {Study("1.1", {})}), Patient("B^B", {})});

    const auto patients = Patients(m_list);
    ASSERT_EQ(patients.size(), 2u);
    EXPECT_EQ(patients[0]->m_strPatientID, patients[1]->m_strPatientID);
    EXPECT_NE(patients[0]->m_strKey, patients[1]->m_strKey);
    // A case comes with the first study; a patient without studies has none.
    EXPECT_EQ(patients[0]->m_cases.size(), 1u);
    EXPECT_TRUE(patients[1]->m_cases.empty());
}

TEST_F(DicomDirImportTest, MergesSeriesRecordsThatRepeatAUid) {
    // Repeats the UID but differs in modality and description, so fields taken over from the
    // second record would show up below.
    TestRecord repeated = Series("1.1.1", "MR", {Image("C")});
    repeated.attributes.push_back({"SeriesDescription", "Second"});
    Import({Patient("A^A",
                    {Study("1.1", {Series("1.1.1", "CT", {Image("A"), Image("B")}), repeated})})});

    // The first record's fields stay; the second one only brings its documents.
    const std::vector<COMStudy>& studies = OnlyStudies();
    ASSERT_EQ(studies.size(), 1u);
    ASSERT_EQ(studies[0].m_series.size(), 1u);
    EXPECT_EQ(studies[0].m_series[0].m_strModality, "CT");
    EXPECT_EQ(studies[0].m_series[0].m_strSeriesDescription, "Desc 1.1.1");
    std::vector<std::string> fileIds;
    for (const COMDocument& document : studies[0].m_series[0].m_documents) {
        fileIds.push_back(document.m_strFileID);
    }
    // Documents of the second record follow those of the first, in record order.
    EXPECT_EQ(fileIds, (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(DicomDirImportTest, LeavesOutPresentationSeriesInAnyLetterCase) {
    // The series are dropped together with their images, but the study that held them stays, with
    // no series.
    Import({Patient("A^A", {Study("1.1", {Series("1.1.1", "pr", {Image("A"), Image("B")}),
                                          Series("1.1.2", "Pr", {Image("C")})})})});

    const std::vector<COMStudy>& studies = OnlyStudies();
    ASSERT_EQ(studies.size(), 1u);
    EXPECT_TRUE(studies[0].m_series.empty());
}

TEST_F(DicomDirImportTest, GeneratesMissingUidsAndSeriesNumbers) {
    // Built by hand because Study() always adds a StudyInstanceUID. The empty uid passed to
    // Series() leaves out the series UID and number too.
    TestRecord study{"STUDY", {{"StudyDate", "20240513"}}, {Series("", "CT", {Image("A")})}};
    Import({Patient("A^A", {study})});

    const std::vector<COMStudy>& studies = OnlyStudies();
    ASSERT_EQ(studies.size(), 1u);
    EXPECT_TRUE(std::regex_match(studies[0].m_strStudyInstanceUID, kFallbackUid))
        << studies[0].m_strStudyInstanceUID;
    ASSERT_EQ(studies[0].m_series.size(), 1u);
    const COMSeries& series = studies[0].m_series[0];
    EXPECT_TRUE(std::regex_match(series.m_strSeriesInstanceUID, kFallbackUid))
        << series.m_strSeriesInstanceUID;
    // A generated series number has the form of a record key, without the dots of a generated UID.
    EXPECT_TRUE(std::regex_match(series.m_strSeriesNumber, kRecordKey)) << series.m_strSeriesNumber;
    ASSERT_EQ(series.m_documents.size(), 1u);
    // The document must get the UID generated for its series, not another new one, or the two
    // would no longer match.
    EXPECT_EQ(series.m_documents[0].m_strSeriesInstanceUID, series.m_strSeriesInstanceUID);
}

TEST_F(DicomDirImportTest, TimeStampOfThreeDigitMillisecondsMakesLongerKeys) {
    // Replaces the time set in SetUp. Millisecond 123 needs three digits, so the time stamp grows
    // from 16 to 17 characters and kRecordKey's fixed text no longer fits.
    SetLocalTimeSource([] { return LocalTime{2024, 5, 13, 9, 30, 0, 123}; });
    Import({Patient("A^A", {})});
    ASSERT_EQ(m_list.m_patients.size(), 1u);
    EXPECT_TRUE(std::regex_match(m_list.m_patients.front().m_strKey,
                                 std::regex(R"(20240513093000123\d{3,7})")));
}

TEST_F(DicomDirImportTest, GivesADocumentWithoutFileIdItsKeyAsFileId) {
    // Has the attribute with an empty value, while Image("") has no such attribute; both must end
    // up with the key as file ID.
    TestRecord emptyId{"IMAGE", {{"InstanceNumber", "4"}, {"ReferencedFileID", ""}}, {}};
    Import({Patient("A^A", {Study("1.1", {Series("1.1.1", "CT", {Image(""), emptyId})})})});

    const std::vector<COMStudy>& studies = OnlyStudies();
    ASSERT_EQ(studies.size(), 1u);
    ASSERT_EQ(studies[0].m_series.size(), 1u);
    const std::vector<COMDocument>& documents = studies[0].m_series[0].m_documents;
    ASSERT_EQ(documents.size(), 2u);
    for (const COMDocument& document : documents) {
        EXPECT_TRUE(std::regex_match(document.m_strKey, kRecordKey));
        EXPECT_EQ(document.m_strFileID, document.m_strKey);
    }
    EXPECT_EQ(documents[1].m_strDisplayName, "Image 4");
}

// A code string component holds at most 16 characters; longer ones are cut, the last one too
// (DCMTK's own correction throws on that one).
TEST_F(DicomDirImportTest, CutsOverlongFileIdComponents) {
    // The overlong component comes last, first and alone in turn. In each case the 20 letters A to
    // T are cut to the 16 from A to P, and the other component stays whole.
    Import({Patient("A^A", {Study("1.1", {Series("1.1.1", "CT",
                                                 {Image("IMAGES\\ABCDEFGHIJKLMNOPQRST"),
                                                  Image("ABCDEFGHIJKLMNOPQRST\\IM1"),
                                                  Image("ABCDEFGHIJKLMNOPQRST")})})})});

    const std::vector<COMDocument>& documents = OnlyStudies().at(0).m_series.at(0).m_documents;
    ASSERT_EQ(documents.size(), 3u);
    EXPECT_EQ(documents[0].m_strFileID, "IMAGES\\ABCDEFGHIJKLMNOP");
    EXPECT_EQ(documents[1].m_strFileID, "ABCDEFGHIJKLMNOP\\IM1");
    EXPECT_EQ(documents[2].m_strFileID, "ABCDEFGHIJKLMNOP");
}

TEST_F(DicomDirImportTest, JoinsStudyDateAndTime) {
    struct Case {
        const char* date;
        const char* time;
        const char* expected;
    };
    // A null pointer leaves the attribute out. A missing part adds nothing to the joined text,
    // neither zeros nor a separator, so a time alone gives "093000".
    const Case cases[] = {{"20240513", "093000", "20240513093000"},
                          {nullptr, "093000", "093000"},
                          {"20240513", nullptr, "20240513"},
                          {nullptr, nullptr, ""}};
    std::vector<TestRecord> studies;
    for (const Case& c : cases) {
        // The expected text goes into the UID, which gives each of the four studies a different
        // one.
        TestRecord study{"STUDY", {{"StudyInstanceUID", std::string("1.") + c.expected}}, {}};
        if (c.date) {
            study.attributes.push_back({"StudyDate", c.date});
        }
        if (c.time) {
            study.attributes.push_back({"StudyTime", c.time});
        }
        studies.push_back(study);
    }
    Import({Patient("A^A", studies)});

    const std::vector<COMStudy>& imported = OnlyStudies();
    ASSERT_EQ(imported.size(), std::size(cases));
    for (size_t i = 0; i < imported.size(); ++i) {
        EXPECT_EQ(imported[i].m_strStudyDateTime, cases[i].expected);
        EXPECT_EQ(imported[i].m_strStudyDateTime2, cases[i].expected);
    }
}

TEST_F(DicomDirImportTest, ReadsInstanceNumbersByTheAtoiRule) {
    // Spaces before the number are skipped, a sign is taken, and reading stops at the first
    // character that is no digit: "8x" gives 8. Without any digits the result is 0.
    const std::pair<const char*, int> cases[] = {{" 12", 12}, {"abc", 0}, {"-5", -5},
                                                 {"+7", 7},   {"8x", 8},  {"", 0}};
    std::vector<TestRecord> images;
    for (const auto& [text, value] : cases) {
        // The images share the file ID "A" and still become separate documents, one for each
        // record; unlike series, they are not merged.
        images.push_back(Image("A", text));
    }
    Import({Patient("A^A", {Study("1.1", {Series("1.1.1", "CT", images)})})});

    const std::vector<COMDocument>& documents = OnlyStudies().at(0).m_series.at(0).m_documents;
    ASSERT_EQ(documents.size(), std::size(cases));
    for (size_t i = 0; i < documents.size(); ++i) {
        EXPECT_EQ(documents[i].m_nInstanceNumber, cases[i].second) << cases[i].first;
        // The display name is made from the number that was read, not from the text in the record,
        // so "+7" gives "Image 7" and an empty text "Image 0".
        EXPECT_EQ(documents[i].m_strDisplayName, "Image " + std::to_string(cases[i].second));
    }
}

}  // namespace
