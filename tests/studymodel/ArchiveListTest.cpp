// Whole patient-list archives: round trips, duplicate handling, truncated and corrupt data.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ArchiveTestSupport.h"
#include "studymodel/Archive.h"

namespace {

COMDocument MakeDocument(const std::string& key, const std::string& fileId) {
    COMDocument d;
    NumberTexts(DocumentTexts(d), key + "-");
    d.m_strKey = key;
    d.m_strFileID = fileId;
    d.m_nInstanceNumber = static_cast<int32_t>(key.size()) - 3;
    d.m_nReserved = 11;
    return d;
}

// Documents get the keys uid.0, uid.1 and so on, so they are distinct within a series. As in
// MakeDocument, the UID is set after the numbering, which would otherwise overwrite it.
COMSeries MakeSeries(const std::string& uid, int documents) {
    COMSeries s;
    NumberTexts(SeriesTexts(s), uid + "/");
    s.m_strSeriesInstanceUID = uid;
    s.m_nReserved = -1;
    for (int i = 0; i < documents; ++i) {
        s.AddDocument(
            MakeDocument(uid + "." + std::to_string(i), "IMAGES\\IM00000" + std::to_string(i)));
    }
    return s;
}

// A tree with every level, report series, texts of several prefix forms and 8-bit bytes.
void FillTree(CPatientList& list) {
    // Patient p gets p + 1 cases, so the tree has 3 cases and 6 studies, and a reader that mixes
    // up counts between patients is noticed.
    for (int p = 0; p < 2; ++p) {
        COMPatient patient;
        NumberTexts(PatientTexts(patient), "p" + std::to_string(p) + "-");
        patient.m_strPatientName = p == 0 ? "M\xC3\xBCller^Hans" : "Doe^Jane";
        for (int c = 0; c <= p; ++c) {
            COMCase caseRecord;
            NumberTexts(CaseTexts(caseRecord), "c" + std::to_string(c) + "-");
            for (int s = 0; s < 2; ++s) {
                COMStudy study;
                NumberTexts(StudyTexts(study), "s" + std::to_string(s) + "-");
                // 300 characters do not fit a one-byte length and 70000 do not fit a 16-bit one,
                // so together with the short texts three prefix forms are used.
                study.m_strStudyDescription = std::string(300, 'd');
                study.m_strText22 = std::string(70000, 'e');
                // The series without documents comes first and has the higher UID. The round trip
                // test finds the other one at index 1, which shows that insertion order is kept
                // and nothing is sorted.
                study.AddSeries(MakeSeries("1.3." + std::to_string(s), 0));
                study.AddSeries(MakeSeries("1.2." + std::to_string(s), 3));
                COMReport report;
                NumberTexts(ReportTexts(report), "r-");
                report.AddSeries(MakeSeries("9.9", 1));
                study.AddReport(report);
                caseRecord.AddStudy(study);
            }
            patient.AddCase(caseRecord);
        }
        list.AddPatient(patient);
    }
}

// A small tree with one of each record; its last record is a document with a tail.
void FillSmallTree(CPatientList& list) {
    COMStudy study;
    study.m_strKey = "s";
    COMReport report;
    report.m_strKey = "r";
    report.AddSeries(MakeSeries("9", 1));
    study.AddReport(report);
    // A study stores its reports before its series, so the archive ends with document "1.1" of
    // this series, not with the report's document.
    study.AddSeries(MakeSeries("1", 2));
    COMCase caseRecord;
    caseRecord.m_strKey = "c";
    caseRecord.AddStudy(study);
    for (const char* key : {"p1", "p2"}) {
        COMPatient patient;
        patient.m_strKey = key;
        patient.AddCase(caseRecord);
        list.AddPatient(patient);
    }
}

std::vector<uint8_t> SmallArchive() {
    CPatientList list;
    FillSmallTree(list);
    return WritePatientListArchive(list);
}

}  // namespace

TEST(ArchiveList, EmptyListIsAZeroCount) {
    CPatientList list;
    EXPECT_EQ(WritePatientListArchive(list), std::vector<uint8_t>({0, 0, 0, 0}));
    CPatientList read;
    EXPECT_EQ(ReadPatientListArchive({0, 0, 0, 0}, read), ArchiveStatus::kOk);
    EXPECT_TRUE(read.m_patients.empty());
}

TEST(ArchiveList, ClientsTextAndImportKindAreNotArchived) {
    CPatientList list;
    // Each of these members is given a value that would add bytes or change the count if it were
    // written.
    list.m_clients.emplace_back();
    list.m_strText = "text";
    list.m_nImportKind = 3;
    EXPECT_EQ(WritePatientListArchive(list), std::vector<uint8_t>({0, 0, 0, 0}));
}

TEST(ArchiveList, RoundTripOfAFullTree) {
    CPatientList list;
    FillTree(list);
    const std::vector<uint8_t> bytes = WritePatientListArchive(list);

    CPatientList read;
    ASSERT_EQ(ReadPatientListArchive(bytes, read), ArchiveStatus::kOk);
    // Writing the copy again compares all archived members at once. A member that is never written
    // would pass this, so the checks below look at single values.
    EXPECT_EQ(WritePatientListArchive(read), bytes);

    ASSERT_EQ(read.m_patients.size(), 2u);
    const COMPatient& second = read.m_patients.back();
    EXPECT_EQ(second.m_strPatientName, "Doe^Jane");
    EXPECT_EQ(second.m_strPatientID, "p1-2");
    EXPECT_EQ(second.m_strText6, "");  // not archived
    ASSERT_EQ(second.m_cases.size(), 2u);
    // Index 1 twice is case "c1-" and study "s1-", hence the texts that start with "s1-" below.
    const COMStudy& study = second.m_cases[1].m_studies[1];
    EXPECT_EQ(study.m_strText22.size(), 70000u);
    EXPECT_EQ(study.m_strStudyDescription, std::string(300, 'd'));
    EXPECT_EQ(study.m_strStudyInstanceUID, "s1-23");
    ASSERT_EQ(study.m_series.size(), 2u);
    ASSERT_EQ(study.m_reports.size(), 1u);
    EXPECT_EQ(study.m_reports[0].m_series[0].m_documents.size(), 1u);
    const COMDocument& document = study.m_series[1].m_documents[2];
    EXPECT_EQ(document.m_strKey, "1.2.1.2");
    EXPECT_EQ(document.m_strFileID, "IMAGES\\IM000002");
    EXPECT_EQ(document.m_strText24, "1.2.1.2-24");
    EXPECT_EQ(document.m_nReserved, 11);
    EXPECT_EQ(document.m_nInstanceNumber, 4);
    EXPECT_EQ(document.m_strSeriesInstanceUID, "");  // not archived
    EXPECT_EQ(read.CollectDocuments().size(), list.CollectDocuments().size());
}

TEST(ArchiveList, RepeatedPatientKeysKeepTheFirst) {
    COMPatient first;
    first.m_strKey = "K";
    first.m_strPatientName = "first";
    COMPatient second = first;
    // The keys differ only in case, which must count as the same key.
    second.m_strKey = "k";
    second.m_strPatientName = "second";
    std::vector<uint8_t> record1, record2;
    {
        CArchive a(&record1);
        first.Serialize(a);
        CArchive b(&record2);
        second.Serialize(b);
    }
    // Put together by hand as a count of 2 followed by both records, so that the reader and not
    // the writer has to deal with the duplicate.
    const std::vector<uint8_t> bytes =
        ArchiveBytes().Int(2).Append(record1).Append(record2).Bytes();

    CPatientList list;
    ASSERT_EQ(ReadPatientListArchive(bytes, list), ArchiveStatus::kOk);
    ASSERT_EQ(list.m_patients.size(), 1u);
    EXPECT_EQ(list.m_patients.front().m_strPatientName, "first");

    // Reading does not empty the list: a key already there drops the archived patient.
    CPatientList filled;
    COMPatient existing;
    existing.m_strKey = "k";
    existing.m_strPatientName = "existing";
    filled.AddPatient(existing);
    COMPatient other;
    other.m_strKey = "other";
    filled.AddPatient(other);
    ASSERT_EQ(ReadPatientListArchive(bytes, filled), ArchiveStatus::kOk);
    // Both archived patients are dropped against "k", and the unrelated one stays, so the size is
    // still 2.
    ASSERT_EQ(filled.m_patients.size(), 2u);
    EXPECT_EQ(filled.m_patients.front().m_strPatientName, "existing");
}

TEST(ArchiveList, RepeatedCaseKeysCollapseInTheStoredPatient) {
    COMPatient patient;
    patient.m_strKey = "p";
    COMCase caseRecord;
    caseRecord.m_strKey = "c";
    // Assigned directly, so that the equal keys get into the archive whatever AddCase would do
    // with them.
    patient.m_cases = {caseRecord, caseRecord};
    std::vector<uint8_t> bytes;
    CArchive ar(&bytes);
    ar.WriteInt(1);
    patient.Serialize(ar);

    CPatientList list;
    ASSERT_EQ(ReadPatientListArchive(bytes, list), ArchiveStatus::kOk);
    // The duplicate goes when the patient is stored in the list; reading child records on its own
    // does not compare keys.
    EXPECT_EQ(list.FindPatient("p")->m_cases.size(), 1u);
}

TEST(ArchiveList, ForgedCountsNeitherHangNorAllocate) {
    struct Row {
        const char* name;
        std::vector<uint8_t> bytes;
        ArchiveStatus status;
        size_t patients;
    };
    COMPatient patient;
    patient.m_strKey = "p";
    std::vector<uint8_t> one;
    CArchive ar(&one);
    patient.Serialize(ar);
    // A patient is stored only once its record is complete: the second row keeps 1, the huge case
    // count keeps 0. A negative count reads as none and the bytes after it are no error. In the
    // text row, 0xFF and 0xFFFF announce a 32-bit length of 0x7FFFFFFE, which is allowed but runs
    // out of data. The last row goes on to a 64-bit length of 2 to the power 56, which is refused
    // as a length.
    const std::vector<Row> rows = {
        {"huge count, no data", ArchiveBytes().Int(INT32_MAX).Bytes(), ArchiveStatus::kEndOfData,
         0},
        {"huge count, one patient", ArchiveBytes().Int(INT32_MAX).Append(one).Bytes(),
         ArchiveStatus::kEndOfData, 1},
        {"negative count", ArchiveBytes().Int(-5).Append(one).Bytes(), ArchiveStatus::kOk, 0},
        {"huge case count",
         ArchiveBytes().Int(1).Int(1).Texts({"p", "", "", "", ""}).Int(INT32_MAX).Bytes(),
         ArchiveStatus::kEndOfData, 0},
        {"huge text length",
         ArchiveBytes().Int(1).Int(1).Raw({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0x7F}).Bytes(),
         ArchiveStatus::kEndOfData, 0},
        {"64-bit length out of range",
         ArchiveBytes()
             .Int(1)
             .Int(1)
             .Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 1})
             .Bytes(),
         ArchiveStatus::kBadLength, 0},
    };
    for (const Row& row : rows) {
        CPatientList list;
        EXPECT_EQ(ReadPatientListArchive(row.bytes, list), row.status) << row.name;
        EXPECT_EQ(list.m_patients.size(), row.patients) << row.name;
    }
}

// Every prefix of a valid archive either fails with end-of-data or, when it ends inside the
// last document's tail, reads without error.
TEST(ArchiveList, EveryTruncationFailsCleanly) {
    const std::vector<uint8_t> bytes = SmallArchive();
    CPatientList reference;
    FillSmallTree(reference);
    // The last document in writing order. Its three tail texts, "1.1-24" to "1.1-26", have 6
    // characters each, so the tail is 3 + 18 + 4 = 25 bytes.
    const COMDocument& last = reference.m_patients.back()
                                  .m_cases.back()
                                  .m_studies.back()
                                  .m_series.back()
                                  .m_documents.back();
    // 1-byte prefixes for the three tail texts, then the integer.
    const size_t tail =
        3 + last.m_strText24.size() + last.m_strText25.size() + last.m_strText26.size() + 4;
    // Without this the unsigned subtraction in the loop could wrap around.
    ASSERT_GT(bytes.size(), tail);

    CPatientList list;
    for (size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + n);
        // Reading adds to what the list holds, so patients from the previous prefix would remain
        // without this.
        list.Clear();
        const ArchiveStatus status = ReadPatientListArchive(prefix, list);
        // The bound includes the prefix that stops right before the tail, since a document may
        // lack its tail altogether.
        if (n >= bytes.size() - tail) {
            EXPECT_EQ(status, ArchiveStatus::kOk) << n;
        } else {
            // This also covers cuts inside the tail of an earlier document: that document reads,
            // but the records still due after it do not.
            ASSERT_EQ(status, ArchiveStatus::kEndOfData) << n;
        }
        // Only whole patients are stored: the first is there once its record is complete.
        EXPECT_LE(list.m_patients.size(), 2u);
    }
}

// Single-byte damage anywhere must never crash or overrun; it may read or fail.
TEST(ArchiveList, CorruptBytesFailOrReadButNeverCrash) {
    const std::vector<uint8_t> bytes = SmallArchive();
    size_t failures = 0;
    CPatientList list;
    for (size_t i = 0; i < bytes.size(); ++i) {
        for (uint8_t value :
             {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x7F}, static_cast<uint8_t>(bytes[i] ^ 0x80)}) {
            // A fresh copy each time, so that exactly one position differs from the valid archive.
            // A value may equal the original byte, in which case the archive simply reads.
            std::vector<uint8_t> damaged = bytes;
            damaged[i] = value;
            list.Clear();
            const ArchiveStatus status = ReadPatientListArchive(damaged, list);
            // Damage to one byte of so small an archive must not reach the item limit.
            EXPECT_NE(status, ArchiveStatus::kTooManyItems);
            failures += status != ArchiveStatus::kOk;
        }
    }
    // Shows that the damage was noticed at least once; how often is left open, because many
    // changed bytes still give readable text.
    EXPECT_GT(failures, 0u);
}
