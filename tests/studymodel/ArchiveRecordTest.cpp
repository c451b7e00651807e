// The archive layout of each record, byte for byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ArchiveTestSupport.h"
#include "studymodel/Archive.h"

namespace {

// Takes a non-const record because the same Serialize both writes and reads; the archive's
// constructor decides the direction. A failed check is reported, but the bytes are still returned.
template <class Record>
std::vector<uint8_t> Store(Record& record) {
    std::vector<uint8_t> bytes;
    CArchive ar(&bytes);
    record.Serialize(ar);
    EXPECT_TRUE(ar.Ok());
    return bytes;
}

// The record is not reset first, so tests can see which members a read leaves alone. The position
// is handed out whatever the status, which shows how far a tolerated short read got.
template <class Record>
ArchiveStatus Load(const std::vector<uint8_t>& bytes, Record& record, size_t* used = nullptr) {
    CArchive ar(bytes.data(), bytes.size());
    record.Serialize(ar);
    if (used != nullptr) {
        *used = ar.Position();
    }
    return ar.Status();
}

// Text n holds "Dn", so the expected lists below read as member positions. The two integers differ
// from each other and from zero, so swapping or losing one shows.
COMDocument NumberedDocument() {
    COMDocument d;
    NumberTexts(DocumentTexts(d), "D");
    d.m_nInstanceNumber = 12;
    d.m_nReserved = -2;
    return d;
}

// The document of NumberedDocument() as stored, without and with its tail.
ArchiveBytes DocumentBody() {
    ArchiveBytes b;
    // The leading 5 is the record's type number. The order is not that of the members: D7 comes
    // before D6, and D9 closes the body. D1 to D5 do not appear at all.
    b.Int(5).Texts({"D7", "D6"}).Int(12).Texts({"D8", "D10", "D11"});
    b.Texts({"D12", "D13", "D14", "D15", "D16", "D17", "D18", "D19", "D20", "D21", "D22", "D23"});
    return b.Text("D9");
}

// The tail is three texts and the reserved integer, in that order.
ArchiveBytes DocumentRecord() {
    return DocumentBody().Texts({"D24", "D25", "D26"}).Int(-2);
}

}  // namespace

TEST(ArchiveRecord, DocumentOrderAndTail) {
    COMDocument d = NumberedDocument();
    EXPECT_EQ(Store(d), DocumentRecord().Bytes());
}

TEST(ArchiveRecord, SeriesWithThreeDocuments) {
    COMSeries s;
    NumberTexts(SeriesTexts(s), "S");
    s.m_nReserved = 77;
    for (int i = 0; i < 3; ++i) {
        // The three documents are equal, and the expected count of 3 means that AddDocument keeps
        // them all.
        s.AddDocument(NumberedDocument());
    }
    ArchiveBytes expected;
    expected.Int(4).Texts({"S1", "S2", "S3", "S4", "S5", "S6", "S7"}).Int(77);
    // S10 comes after S12, and the count of documents stands directly before the first of them.
    expected.Texts({"S8", "S9", "S11", "S12", "S10", "S13"}).Int(3);
    for (int i = 0; i < 3; ++i) {
        expected.Append(DocumentRecord().Bytes());
    }
    EXPECT_EQ(Store(s), expected.Bytes());
}

TEST(ArchiveRecord, ReportWritesEighthTextTwiceAndNinthNever) {
    COMReport r;
    NumberTexts(ReportTexts(r), "R");
    r.m_series.emplace_back();
    ArchiveBytes expected;
    // R8 also takes the place where R9 would stand, so a report still has eleven texts and the
    // later ones keep their positions.
    expected.Int(7).Texts({"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R8", "R10", "R11"});
    expected.Int(1);
    COMSeries empty;
    expected.Append(Store(empty));
    EXPECT_EQ(Store(r), expected.Bytes());
}

TEST(ArchiveRecord, ReportReadKeepsNinthTextAndStoresEighth) {
    COMReport written;
    NumberTexts(ReportTexts(written), "R");
    const std::vector<uint8_t> bytes = Store(written);

    COMReport read;
    // The stored ninth text is a copy of the eighth, so the value set here must survive the read.
    read.m_strText9 = "mine";
    ASSERT_EQ(Load(bytes, read), ArchiveStatus::kOk);
    EXPECT_EQ(read.m_strText8, "R8");
    EXPECT_EQ(read.m_strText9, "mine");

    // Two different copies: both land in T8, the second last.
    ArchiveBytes twoCopies;
    twoCopies.Int(7).Texts({"", "", "", "", "", "", "", "first", "second", "", ""}).Int(0);
    COMReport fromTwo;
    ASSERT_EQ(Load(twoCopies.Bytes(), fromTwo), ArchiveStatus::kOk);
    // The reader assigns the same member twice, so the later copy wins.
    EXPECT_EQ(fromTwo.m_strText8, "second");
}

TEST(ArchiveRecord, StudyOrderReportsBeforeSeries) {
    COMStudy s;
    NumberTexts(StudyTexts(s), "T");
    COMReport report;
    s.m_reports.push_back(report);
    COMSeries series;
    s.m_series.push_back(series);
    s.m_series.push_back(series);
    ArchiveBytes expected;
    // T1, T2, T14, T16 and T18 to T20 are left out. Each list of children has its own count in
    // front of it, reports first.
    expected.Int(3).Texts({"T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10", "T11", "T12", "T13",
                           "T15", "T17", "T21", "T22", "T23"});
    expected.Int(1).Append(Store(report)).Int(2).Append(Store(series)).Append(Store(series));
    EXPECT_EQ(Store(s), expected.Bytes());
}

TEST(ArchiveRecord, CaseOrder) {
    COMCase c;
    NumberTexts(CaseTexts(c), "C");
    ArchiveBytes expected;
    // C19 stands where C16 would be expected; C1 and C16 are not stored.
    expected.Int(2).Texts({"C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "C10", "C11", "C12",
                           "C13", "C14", "C15", "C19", "C17", "C18"});
    expected.Int(0);
    EXPECT_EQ(Store(c), expected.Bytes());
}

TEST(ArchiveRecord, PatientAndClientOrder) {
    COMPatient p;
    NumberTexts(PatientTexts(p), "P");
    p.m_nReserved = 5;
    ArchiveBytes expected;
    // The reserved value 5 is missing here: a patient does not store it, unlike a series or a
    // document. The closing 0 is the count of cases.
    expected.Int(1).Texts({"P1", "P3", "P2", "P5", "P4"}).Int(0);
    EXPECT_EQ(Store(p), expected.Bytes());

    COMClient client;
    NumberTexts(PatientTexts(client), "P");
    // The three patients must leave no trace: a client is stored like a patient, with type number
    // 8 instead of 1.
    client.m_patients.resize(3);
    ArchiveBytes expectedClient;
    expectedClient.Int(8).Texts({"P1", "P3", "P2", "P5", "P4"}).Int(0);
    EXPECT_EQ(Store(client), expectedClient.Bytes());
}

// Members outside the layout keep what they held before the read.
TEST(ArchiveRecord, ReadLeavesUnarchivedMembersAlone) {
    COMDocument written = NumberedDocument();
    const std::vector<uint8_t> bytes = Store(written);
    COMDocument read;
    NumberTexts(DocumentTexts(read), "old");
    // A wrong type on purpose: the read has to replace it with the stored 5.
    read.m_nType = 0;
    ASSERT_EQ(Load(bytes, read), ArchiveStatus::kOk);
    const std::vector<std::string*> texts = DocumentTexts(read);
    for (size_t i = 0; i < texts.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        // Texts 6 to 26 are the ones in DocumentBody() and the tail, so 1 to 5 and anything past
        // 26 must still say "old".
        const bool archived = n >= 6 && n <= 26;
        EXPECT_EQ(*texts[i], (archived ? "D" : "old") + std::to_string(n)) << "T" << n;
    }
    EXPECT_EQ(read.m_nType, 5);
    EXPECT_EQ(read.m_nReserved, -2);

    COMPatient patient;
    NumberTexts(PatientTexts(patient), "P");
    const std::vector<uint8_t> patientBytes = Store(patient);
    COMPatient target;
    NumberTexts(PatientTexts(target), "old");
    target.m_nReserved = 9;
    ASSERT_EQ(Load(patientBytes, target), ArchiveStatus::kOk);
    EXPECT_EQ(target.m_strText6, "old6");
    EXPECT_EQ(target.m_strText23, "old23");
    EXPECT_EQ(target.m_strText5, "P5");
    // The reserved value of a patient is not in its record, so 9 stays, while the document above
    // took -2 from its own.
    EXPECT_EQ(target.m_nReserved, 9);
}

TEST(ArchiveRecord, DocumentEndingBeforeTailReadsWithoutError) {
    COMDocument read;
    read.m_strText24 = "kept";
    size_t used = 0;
    const std::vector<uint8_t> body = DocumentBody().Bytes();
    ASSERT_EQ(Load(body, read, &used), ArchiveStatus::kOk);
    // All of the body was consumed, and looking for the tail did not move the position past the
    // end.
    EXPECT_EQ(used, body.size());
    EXPECT_EQ(read.m_strLabel, "D9");
    EXPECT_EQ(read.m_strText24, "kept");

    // A tail cut short keeps what was read of it.
    const std::vector<uint8_t> part = DocumentBody().Text("D24").Raw({2, 'D'}).Bytes();
    COMDocument partial;
    ASSERT_EQ(Load(part, partial, &used), ArchiveStatus::kOk);
    EXPECT_EQ(used, part.size());
    EXPECT_EQ(partial.m_strText24, "D24");
    // The prefix announces 2 characters and only one follows, so the text stays empty instead of
    // becoming "D", and the integer after it keeps its default.
    EXPECT_EQ(partial.m_strText25, "");
    EXPECT_EQ(partial.m_nReserved, 0);
}

// Only running out of data is forgiven in the tail. The eight length bytes, lowest first, make
// 0x80000000, one more than 31 bits can hold.
TEST(ArchiveRecord, ForgedLengthInsideTailStillFails) {
    // A 64-bit length beyond 31 bits is corrupt data, not data that ran out.
    const std::vector<uint8_t> bytes = DocumentBody()
                                           .Raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})
                                           .Raw({0, 0, 0, 0x80, 0, 0, 0, 0})
                                           .Bytes();
    COMDocument read;
    EXPECT_EQ(Load(bytes, read), ArchiveStatus::kBadLength);
}

TEST(ArchiveRecord, OlderDocumentSchemaHasNoTail) {
    // A schema-1 document followed by another one: the tail must not swallow the second.
    const std::vector<uint8_t> bytes = ArchiveBytes()
                                           .Int(4)
                                           .Texts({"", "", "", "", "", "", ""})
                                           .Int(0)
                                           .Texts({"", "", "", "", "", "u"})
                                           .Int(2)
                                           .Append(DocumentBody().Bytes())
                                           .Append(DocumentBody().Bytes())
                                           .Bytes();
    COMSeries series;
    CArchive ar(bytes.data(), bytes.size());
    // Has to be set before reading. Otherwise the first document would look for a tail and take
    // the second one's type number, 5, as the length of a text, with the bytes 0, 0, 0, 2 and 'D'
    // as its content.
    ar.SetDocumentSchema(1);
    series.Serialize(ar);
    ASSERT_TRUE(ar.Ok());
    // Both documents were read to their last byte, with nothing skipped or left over.
    EXPECT_EQ(ar.Position(), bytes.size());
    ASSERT_EQ(series.m_documents.size(), 2u);
    EXPECT_EQ(series.m_documents[1].m_strLabel, "D9");
    EXPECT_EQ(series.m_documents[1].m_strText24, "");
}

TEST(ArchiveRecord, ChildrenReadAppendWithoutKeyCheck) {
    ArchiveBytes bytes;
    bytes.Int(3).Texts({"s", "", "", "", "", "", "", "", "", "", "", "", "", "", "", ""}).Int(0);
    bytes.Int(2);
    // Both series carry the same UID, so a reader that compares keys would keep just one of them.
    for (const char* uid : {"1.2", "1.2"}) {
        bytes.Int(4).Texts({"", "", "", "", "", "", ""}).Int(0).Texts({"", "", "", "", "", uid});
        bytes.Int(0);
    }
    COMStudy study;
    study.AddSeries(COMSeries());  // already there: reading appends after it
    ASSERT_EQ(Load(bytes.Bytes(), study), ArchiveStatus::kOk);
    // One that was there before plus two from the archive.
    EXPECT_EQ(study.m_series.size(), 3u);
}

TEST(ArchiveRecord, ClassRegistration) {
    struct Row {
        // A reference, so the records must outlive the rows; that is why they are named locals and
        // not temporaries.
        const COMType& record;
        const char* name;
        int32_t schema;
    };
    const COMPatient patient;
    const COMCase caseRecord;
    const COMStudy study;
    const COMSeries series;
    const COMDocument document;
    const COMReport report;
    const COMClient client;
    // The document is the one record with schema 2, the schema that brought its tail; changing a
    // number here goes with a change of the stored layout.
    for (const Row& row :
         {Row{patient, "COMPatient", 1}, Row{caseRecord, "COMCase", 1}, Row{study, "COMStudy", 1},
          Row{series, "COMSeries", 1}, Row{document, "COMDocument", 2}, Row{report, "COMReport", 1},
          Row{client, "COMClient", 1}}) {
        EXPECT_STREQ(row.record.GetRuntimeClass().m_lpszClassName, row.name);
        EXPECT_EQ(row.record.GetRuntimeClass().m_nSchema, row.schema);
    }
    const CPatientList list;
    EXPECT_STREQ(list.GetRuntimeClass().m_lpszClassName, "CPatientList");
    EXPECT_EQ(list.GetRuntimeClass().m_nSchema, 1);
}
