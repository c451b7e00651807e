/*
 * Tests the records that nest from patient over case, study and series down to document, with
 * reports beside the series of a study. The Add methods store a copy unless a record with the same
 * key is there, compared without letter case; documents are taken without that check. Copying and
 * assigning apply the same rule at each level, so repeats pushed straight into a container
 * disappear from the copy and the first one stays. The last tests cover how SetAttributes fills a
 * document and what it leaves alone.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "studymodel/StudyModel.h"

namespace {

// The number of documents also serves as a mark: when two series share a UID, it tells which of
// them was kept.
COMSeries MakeSeries(const std::string& uid, int documents = 0) {
    COMSeries series;
    series.m_strSeriesInstanceUID = uid;
    for (int i = 0; i < documents; ++i) {
        COMDocument document;
        document.m_strKey = uid + "-" + std::to_string(i);
        series.AddDocument(document);
    }
    return series;
}

COMStudy MakeStudy(const std::string& key) {
    COMStudy study;
    study.m_strKey = key;
    return study;
}

COMCase MakeCase(const std::string& key) {
    COMCase caseRecord;
    caseRecord.m_strKey = key;
    return caseRecord;
}

// Gives the keys in stored order, so one comparison checks the count, the order and which spelling
// was kept.
std::vector<std::string> CaseKeys(const COMPatient& patient) {
    std::vector<std::string> keys;
    for (const COMCase& c : patient.m_cases) {
        keys.push_back(c.m_strKey);
    }
    return keys;
}

}  // namespace

TEST(ModelRecords, KindCodes) {
    // The codes are compared as plain numbers, so reordering or renumbering the kinds shows up
    // here. They are not consecutive: 6 belongs to none of these records.
    EXPECT_EQ(COMPatient().m_nType, 1);
    EXPECT_EQ(COMCase().m_nType, 2);
    EXPECT_EQ(COMStudy().m_nType, 3);
    EXPECT_EQ(COMSeries().m_nType, 4);
    EXPECT_EQ(COMDocument().m_nType, 5);
    EXPECT_EQ(COMReport().m_nType, 7);
    EXPECT_EQ(COMClient().m_nType, 8);
}

struct FindCaseRow {
    const char* stored;
    const char* query;
    bool found;
};

// Lets GoogleTest print a row as text when a case fails, in place of its raw bytes.
std::ostream& operator<<(std::ostream& out, const FindCaseRow& row) {
    return out << "stored \"" << row.stored << "\" query \"" << row.query << "\"";
}

class SeriesLookup : public ::testing::TestWithParam<FindCaseRow> {};

TEST_P(SeriesLookup, StudyAndReportCompareUidWithoutCase) {
    const FindCaseRow& row = GetParam();
    COMStudy study;
    // A series that does not match comes first, so a lookup that simply returned the first entry
    // would fail.
    study.AddSeries(MakeSeries("9.9"));
    study.AddSeries(MakeSeries(row.stored));
    COMReport report;
    report.AddSeries(MakeSeries("9.9"));
    report.AddSeries(MakeSeries(row.stored));

    const COMSeries* inStudy = study.FindSeries(row.query);
    const COMSeries* inReport = report.FindSeries(row.query);
    EXPECT_EQ(inStudy != nullptr, row.found);
    EXPECT_EQ(inReport != nullptr, row.found);
    if (row.found) {
        // The pointer leads to the stored series itself, not to a copy, so adding another series
        // may leave it dangling.
        EXPECT_EQ(inStudy, &study.m_series[1]);
        EXPECT_EQ(inReport, &report.m_series[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SeriesLookup,
                         ::testing::Values(FindCaseRow{"1.2.840.1", "1.2.840.1", true},
                                           FindCaseRow{"1.2.840.1", "1.2.840.10", false},
                                           FindCaseRow{"1.2.840.1", "1.2.840.", false},
                                           FindCaseRow{"abc.X", "ABC.x", true},
                                           FindCaseRow{"", "", true},
                                           FindCaseRow{"1.2", "", false}));

TEST(ModelRecords, FindReturnsFirstMatchInInsertionOrder) {
    COMStudy study;
    COMReport first;
    first.m_strKey = "r";
    first.m_strText1 = "first";
    // Copied before the text changes below, so this one keeps "first".
    COMReport second = first;
    second.m_strKey = "R2";
    // The list holds its own copy, so the same variable can be changed and pushed again as the
    // next entry.
    study.m_reports.push_back(first);
    first.m_strText1 = "shadow";
    first.m_strKey = "R";
    study.m_reports.push_back(first);  // bypasses the check on purpose
    study.m_reports.push_back(second);

    ASSERT_NE(study.FindReport("R"), nullptr);
    // The entries are "r", "R" and "R2". The query "R" equals the second one exactly, yet the
    // first is returned: position counts, not the closer spelling.
    EXPECT_EQ(study.FindReport("R")->m_strText1, "first");
    EXPECT_EQ(study.FindReport("r2"), &study.m_reports[2]);
    EXPECT_EQ(study.FindReport("r3"), nullptr);
}

TEST(ModelRecords, AddStudyWithKeyInOtherCaseKeepsExistingStudy) {
    COMCase caseRecord;
    COMStudy existing = MakeStudy("Study-A");
    existing.m_strStudyDescription = "old";
    existing.AddSeries(MakeSeries("1.1", 2));
    caseRecord.AddStudy(existing);

    COMStudy newer = MakeStudy("STUDY-a");
    newer.m_strStudyDescription = "new";
    newer.AddSeries(MakeSeries("2.2"));
    // The keys differ in letter case alone, so the newer study is dropped whole. Neither its
    // description nor its series 2.2 is merged into the old one; a caller who wants an update has
    // to change the stored study.
    caseRecord.AddStudy(newer);

    ASSERT_EQ(caseRecord.m_studies.size(), 1u);
    const COMStudy& kept = caseRecord.m_studies[0];
    EXPECT_EQ(kept.m_strKey, "Study-A");
    EXPECT_EQ(kept.m_strStudyDescription, "old");
    ASSERT_EQ(kept.m_series.size(), 1u);
    EXPECT_EQ(kept.m_series[0].m_documents.size(), 2u);
}

TEST(ModelRecords, AddCaseAndAddSeriesDropRepeatsButAddDocumentDoesNot) {
    COMPatient patient;
    patient.AddCase(MakeCase("c"));
    patient.AddCase(MakeCase("C"));
    patient.AddCase(MakeCase("d"));
    // "C" is dropped as a repeat of "c", and the spelling that came first stays.
    EXPECT_EQ(CaseKeys(patient), (std::vector<std::string>{"c", "d"}));

    COMStudy study;
    study.AddSeries(MakeSeries("1.2.3"));
    study.AddSeries(MakeSeries("1.2.3"));
    EXPECT_EQ(study.m_series.size(), 1u);

    COMSeries series;
    COMDocument document;
    document.m_strKey = "doc";
    series.AddDocument(document);
    series.AddDocument(document);
    // Documents with the same key are both kept, so a caller that needs them unique has to check
    // before adding.
    EXPECT_EQ(series.m_documents.size(), 2u);
}

TEST(ModelRecords, AddStoresACopy) {
    COMCase caseRecord;
    COMStudy study = MakeStudy("s");
    caseRecord.AddStudy(study);
    // Changes made after the add do not reach the stored study, so a record has to be filled in
    // before it is added.
    study.m_strStudyDescription = "changed later";
    EXPECT_EQ(caseRecord.m_studies[0].m_strStudyDescription, "");
}

TEST(ModelRecords, PatientAssignmentCollapsesRepeatedCaseKeys) {
    COMPatient source;
    source.m_strPatientName = "Doe^John";
    source.m_nReserved = 7;
    for (const char* key : {"a", "A", "b"}) {
        source.m_cases.push_back(MakeCase(key));  // straight in, as an archive read does
    }
    COMPatient target;
    target.AddCase(MakeCase("old"));
    // Assignment replaces the target's cases, so "old" goes, and takes over the source's through
    // the repeat check: "a", "A", "b" leaves "a" and "b". The source still holds all three, which
    // the copy constructor below meets in turn.
    target = source;
    EXPECT_EQ(CaseKeys(target), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(target.m_strPatientName, "Doe^John");
    EXPECT_EQ(target.m_nReserved, 7);

    COMPatient copied(source);
    EXPECT_EQ(CaseKeys(copied), (std::vector<std::string>{"a", "b"}));
}

TEST(ModelRecords, CopyAppliesEachLevelsCheck) {
    COMStudy study = MakeStudy("s");
    // The two series "1.1" hold 1 and 3 documents and "1.2" holds 2, so counts of 1 and 2 in the
    // copy prove that the first "1.1" was the one kept.
    study.m_series.push_back(MakeSeries("1.1", 1));
    study.m_series.push_back(MakeSeries("1.1", 3));
    study.m_series.push_back(MakeSeries("1.2", 2));
    COMReport report;
    report.m_strKey = "rep";
    report.m_series.push_back(MakeSeries("x", 1));
    report.m_series.push_back(MakeSeries("X", 1));
    study.m_reports.push_back(report);
    study.m_reports.push_back(report);

    COMCase source = MakeCase("c");
    // Pushing the study copies it, so its repeated series and reports are already dropped at this
    // point. What is left for the copy below to collapse at the level of the case is "s" and "S".
    source.m_studies.push_back(study);
    source.m_studies.push_back(MakeStudy("S"));

    const COMCase copy(source);
    ASSERT_EQ(copy.m_studies.size(), 1u);
    const COMStudy& s = copy.m_studies[0];
    ASSERT_EQ(s.m_series.size(), 2u);
    EXPECT_EQ(s.m_series[0].m_documents.size(), 1u);  // the first "1.1" wins
    EXPECT_EQ(s.m_series[1].m_documents.size(), 2u);  // documents all copied
    ASSERT_EQ(s.m_reports.size(), 1u);
    EXPECT_EQ(s.m_reports[0].m_series.size(), 1u);
}

TEST(ModelRecords, SelfAssignmentChangesNothing) {
    COMStudy study = MakeStudy("s");
    study.AddSeries(MakeSeries("1", 2));
    // The alias names the same object, so source and target of the assignment are one. An
    // assignment that emptied its target before reading the source would lose the series here.
    COMStudy& alias = study;
    study = alias;
    ASSERT_EQ(study.m_series.size(), 1u);
    EXPECT_EQ(study.m_series[0].m_documents.size(), 2u);
}

TEST(ModelRecords, CopyCopiesEveryTextAndInteger) {
    // The values are samples, a few texts and the integers of a series and its document, so a
    // field added to either record needs a check of its own here.
    COMSeries series;
    series.m_strText1 = "t1";
    series.m_strText15 = "t15";
    series.m_nReserved = 4;
    COMDocument document;
    document.m_strText1 = "d1";
    document.m_strText30 = "d30";
    document.m_nReserved = 9;
    document.m_nInstanceNumber = -3;
    series.AddDocument(document);

    const COMSeries copy(series);
    EXPECT_EQ(copy.m_strText1, "t1");
    EXPECT_EQ(copy.m_strText15, "t15");
    EXPECT_EQ(copy.m_nReserved, 4);
    EXPECT_EQ(copy.m_documents[0].m_strText1, "d1");
    // The document is reached through the copied series, so this also covers the copy of a nested
    // record.
    EXPECT_EQ(copy.m_documents[0].m_strText30, "d30");
    EXPECT_EQ(copy.m_documents[0].m_nReserved, 9);
    EXPECT_EQ(copy.m_documents[0].m_nInstanceNumber, -3);
}

TEST(ModelRecords, ClientCopiesPatientPartAndItsPatients) {
    COMClient client;
    client.m_strKey = "client";
    client.m_cases.push_back(MakeCase("k"));
    client.m_cases.push_back(MakeCase("K"));
    // Two patients made by default, alike in every field. Both survive the copy, while the cases
    // "k" and "K" become one: the client's patients are not checked for repeats.
    client.m_patients.resize(2);
    const COMClient copy(client);
    // The copy keeps the client's own kind, 8, and does not fall back to the patient's 1.
    EXPECT_EQ(copy.m_nType, 8);
    EXPECT_EQ(copy.m_strKey, "client");
    EXPECT_EQ(copy.m_cases.size(), 1u);
    EXPECT_EQ(copy.m_patients.size(), 2u);
}

struct DisplayNameRow {
    const char* label;
    int32_t instance;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const DisplayNameRow& row) {
    return out << "label \"" << row.label << "\" instance " << row.instance;
}

class DocumentDisplayName : public ::testing::TestWithParam<DisplayNameRow> {};

// A label is shown as it is; without one the name is "Image " and the instance number, so "Scout"
// with number 3 stays "Scout".
TEST_P(DocumentDisplayName, LabelOrImageNumber) {
    COMDocument document;
    COMDocumentAttributes attributes;
    attributes.strKey = "key";
    attributes.strLabel = GetParam().label;
    attributes.nInstanceNumber = GetParam().instance;
    document.SetAttributes(attributes);
    EXPECT_EQ(document.m_strDisplayName, GetParam().expected);
}

// The number may be zero or negative. INT32_MIN is the hard case, as its positive counterpart does
// not fit into 32 bits and code that flips the sign before printing would overflow.
INSTANTIATE_TEST_SUITE_P(Table, DocumentDisplayName,
                         ::testing::Values(DisplayNameRow{"", 0, "Image 0"},
                                           DisplayNameRow{"", -5, "Image -5"},
                                           DisplayNameRow{"", 12, "Image 12"},
                                           DisplayNameRow{"", INT32_MIN, "Image -2147483648"},
                                           DisplayNameRow{"Scout", 3, "Scout"}));

TEST(DocumentAttributes, FileIdFallsBackToKey) {
    COMDocument document;
    COMDocumentAttributes attributes;
    attributes.strKey = "2026121504363312345";
    document.SetAttributes(attributes);
    // No file ID was given, so the document takes its key for one.
    EXPECT_EQ(document.m_strFileID, document.m_strKey);

    attributes.strFileID = "IMAGES\\IM000001";
    document.SetAttributes(attributes);
    EXPECT_EQ(document.m_strFileID, "IMAGES\\IM000001");
}

TEST(DocumentAttributes, AssignsItsTextsClearsTailAndLeavesTheRest) {
    COMDocument document;
    // The document starts with values in three groups of fields: those SetAttributes assigns,
    // those it resets and those it does not touch. Each field checked starts out different from
    // what a wrong treatment would leave, so mixing up the groups shows.
    document.m_strText1 = "t1";
    document.m_strSeriesInstanceUID = "1.2.3";
    document.m_strText5 = "t5";
    document.m_strText24 = "t24";
    document.m_strText25 = "t25";
    document.m_strText26 = "t26";
    document.m_nReserved = 42;
    document.m_strText27 = "t27";
    document.m_strText30 = "t30";
    document.m_strText12 = "old";

    COMDocumentAttributes a;
    a.strText7 = "t7";
    a.strKey = "k";
    a.nInstanceNumber = 4;
    a.strFileType = "DCM";
    a.strFileID = "F";
    a.strText22 = "t22";
    a.strAltKey = "alt";
    document.SetAttributes(a);

    EXPECT_EQ(document.m_strText7, "t7");
    EXPECT_EQ(document.m_strKey, "k");
    EXPECT_EQ(document.m_nInstanceNumber, 4);
    EXPECT_EQ(document.m_strFileType, "DCM");
    EXPECT_EQ(document.m_strFileID, "F");
    // strText12 was not set in the attributes, and its empty text still replaces "old". An empty
    // attribute means clear, not keep.
    EXPECT_EQ(document.m_strText12, "");
    EXPECT_EQ(document.m_strText22, "t22");
    EXPECT_EQ(document.m_strAltKey, "alt");
    // Texts 24 to 26 and m_nReserved are reset by the call, so a value meant to stay there has to
    // be set after SetAttributes.
    EXPECT_EQ(document.m_strText24, "");
    EXPECT_EQ(document.m_strText25, "");
    EXPECT_EQ(document.m_strText26, "");
    EXPECT_EQ(document.m_nReserved, 0);
    // These five fields survive, so the call can be made on a document that already holds its
    // series UID without losing it.
    EXPECT_EQ(document.m_strText1, "t1");
    EXPECT_EQ(document.m_strSeriesInstanceUID, "1.2.3");
    EXPECT_EQ(document.m_strText5, "t5");
    EXPECT_EQ(document.m_strText27, "t27");
    EXPECT_EQ(document.m_strText30, "t30");
}
