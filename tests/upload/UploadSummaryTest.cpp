/*
 * Checks the summary shown before an upload, which lists the sources with their file counts and
 * sizes and groups the DICOM files by patient and study. The first tests run the whole command on
 * real files in a temporary folder, with a view that records the summary and gives a fixed answer.
 * They also check that the summary takes the place of the DICOMDIR's own question and that
 * declining it stops every source. The last suite leaves out the disk and feeds hand-made headers
 * to the builder, to pin down the grouping rules.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/ScriptedPrompter.h"
#include "testkit/TempFolder.h"
#include "testkit/DicomFiles.h"
#include "upload/RecordingReporter.h"
#include "upload/UploadCommand.h"
#include "upload/UploadStrings.h"
#include "upload/UploadSummary.h"

namespace {

using Files = std::vector<std::string>;

// Answers the summary as scripted and keeps what it was shown.
class SummaryView : public UploadCommandView {
public:
    explicit SummaryView(bool answer) : m_bAnswer(answer) {}
    bool ConfirmSummary(const UploadSummary& summary) override {
        // Stored as a copy, because the tests read it after the command that owned the original
        // has returned.
        shown.push_back(summary);
        return m_bAnswer;
    }
    std::vector<UploadSummary> shown;

private:
    bool m_bAnswer;
};

// The birth and study dates are the same for every file, so only the values passed in can separate
// patients or studies.
DicomFields Fields(const std::string& name, const std::string& id, const std::string& study,
                   const std::string& modality, const std::string& description) {
    DicomFields fields;
    fields.patientName = name;
    fields.patientId = id;
    fields.birthDate = "19600101";
    fields.studyDate = "20240513";
    fields.studyUid = study;
    fields.modality = modality;
    fields.studyDescription = description;
    return fields;
}

// Sizes are read from the disk, so the expected sums do not depend on how many bytes the test kit
// writes for a DICOM file.
std::uint64_t SizeOf(const std::string& path) {
    return std::filesystem::file_size(path);
}

class UploadSummaryTest : public ::testing::Test {
protected:
    // The filter "*" lets notes.txt in, and the recursive scan is needed to reach a2 in its
    // subfolder.
    UploadSummaryTest() {
        state.m_strAccessURL = "http://127.0.0.1:9";
        state.m_pUploadStrings = &strings;
        state.m_bShowSummary = true;
        state.m_strExtension = "*";
        state.m_bRecursive = true;
        // Two patients in the folder: DOE with one study of two series, ROE with one file.
        a1 = MakeDicom(tree, "study/a1.dcm", Fields("DOE^JOHN", "P1", "1.9.1", "CT", "HEAD"));
        a2 = MakeDicom(tree, "study/sub/a2.dcm", Fields("DOE^JOHN", "P1", "1.9.1", "MR", "HEAD"));
        b1 = MakeDicom(tree, "study/b1.dcm", Fields("ROE^JANE", "P2", "1.9.2", "CR", "CHEST"));
        notes = tree.WriteFile("study/notes.txt", "not an image");
    }

    UploadCommandResult Run(UploadCommandView& view) {
        return RunUploadCommand(state, reporter, prompter, view);
    }

    TempFolder tree;
    std::string a1, a2, b1, notes;
    CUploadStrings strings;
    RecordingReporter reporter;
    ScriptedPrompter prompter;  // answers No to any question
    UploadCommandInput state;
};

// The three sources give 1, 4 and 1 files, six in total. File b1 is named on its own and found
// again in the folder, and it is counted, sent and sized both times.
TEST_F(UploadSummaryTest, ListsEverySourceAndThePatientsOfAllOfThem) {
    const std::string dicomDir = MakeDicomDir(tree, "cd", {"ZOE^ANN"});
    state.m_strFile = b1;
    state.m_strFolder = tree.Path("study");
    state.m_strDicomDir = dicomDir;
    SummaryView view(true);
    const UploadCommandResult result = Run(view);

    ASSERT_TRUE(result.Ready());
    // The summary stands in for the DICOMDIR's own question.
    EXPECT_TRUE(prompter.asked.empty());
    ASSERT_EQ(view.shown.size(), 1u);
    const UploadSummary& summary = view.shown[0];
    EXPECT_TRUE(result.bHasSummary);
    EXPECT_EQ(result.job->m_files.size(), 6u);

    ASSERT_EQ(summary.sources.size(), 3u);
    EXPECT_EQ(summary.sources[0].kind, SourceKind::File);
    EXPECT_EQ(summary.sources[0].strPath, b1);
    EXPECT_EQ(summary.sources[0].nFiles, 1u);
    EXPECT_EQ(summary.sources[0].nBytes, SizeOf(b1));
    EXPECT_EQ(summary.sources[1].kind, SourceKind::Folder);
    EXPECT_EQ(summary.sources[1].nFiles, 4u);
    // A source's size covers what will be sent, so the text file counts here although it belongs
    // to no patient.
    EXPECT_EQ(summary.sources[1].nBytes, SizeOf(a1) + SizeOf(a2) + SizeOf(b1) + SizeOf(notes));
    EXPECT_EQ(summary.sources[2].kind, SourceKind::DicomDir);
    EXPECT_EQ(summary.sources[2].strPath, dicomDir);
    EXPECT_EQ(summary.sources[2].nFiles, 1u);
    EXPECT_EQ(summary.TotalFiles(), 6u);
    EXPECT_EQ(summary.nNonDicomFiles, 1u);

    ASSERT_EQ(summary.patients.size(), 3u);
    // Patients are listed in the order they are first met and not by name: ROE comes from the
    // typed file, DOE from the folder, and ZOE from the DICOMDIR.
    const PatientSummary& roe = summary.patients[0];  // the file source came first
    EXPECT_EQ(roe.strName, "ROE^JANE");
    EXPECT_EQ(roe.strId, "P2");
    EXPECT_EQ(roe.strBirthDate, "19600101");
    ASSERT_EQ(roe.studies.size(), 1u);
    EXPECT_EQ(roe.studies[0].nFiles, 2u);  // named as a file and found in the folder
    EXPECT_EQ(roe.studies[0].strDescription, "CHEST");

    const PatientSummary& doe = summary.patients[1];
    EXPECT_EQ(doe.strName, "DOE^JOHN");
    ASSERT_EQ(doe.studies.size(), 1u);
    EXPECT_EQ(doe.studies[0].strDate, "20240513");
    EXPECT_EQ(doe.studies[0].nFiles, 2u);
    // File a1 contributes CT and a2 contributes MR; they share a study UID, so both land in one
    // study.
    EXPECT_EQ(JoinModalities(doe.studies[0].modalities), "CT, MR");
    EXPECT_EQ(summary.patients[2].strName, "ZOE^ANN");
}

// Declining the summary ends the command for the folder as well, whereas declining the DICOMDIR's
// question drops just the DICOMDIR's files. No box follows, since the person has just said No.
TEST_F(UploadSummaryTest, NoSendsNothingFromAnySource) {
    state.m_strFolder = tree.Path("study");
    state.m_strDicomDir = MakeDicomDir(tree, "cd", {"ZOE^ANN"});
    SummaryView view(false);
    const UploadCommandResult result = Run(view);

    EXPECT_EQ(result.refusal, UploadRefusal::SummaryDeclined);
    EXPECT_FALSE(result.Ready());
    EXPECT_EQ(view.shown.size(), 1u);
    EXPECT_TRUE(prompter.asked.empty());
    EXPECT_TRUE(prompter.informed.empty());
}

TEST_F(UploadSummaryTest, TheDicomFilterStillLeavesOutWhatIsNotDicom) {
    state.m_strFolder = tree.Path("study");
    state.m_bIgnoreNonDicom = true;
    SummaryView view(true);
    const UploadCommandResult result = Run(view);

    ASSERT_TRUE(result.Ready());
    // The folder's own files come before those of its subfolder, which puts b1 ahead of a2. The
    // text file is dropped before the summary is built, so the count of non-DICOM files below is
    // zero.
    EXPECT_EQ(result.job->m_files, (Files{a1, b1, a2}));
    EXPECT_EQ(view.shown.at(0).nNonDicomFiles, 0u);
    EXPECT_EQ(view.shown.at(0).patients.size(), 2u);
}

// The view would say Yes, but it is not consulted; the question goes to the prompter, whose No
// ends the command because there is no other source.
TEST_F(UploadSummaryTest, WithoutTheSummaryTheDicomDirAsksAsBefore) {
    state.m_bShowSummary = false;
    state.m_strDicomDir = MakeDicomDir(tree, "cd", {"ZOE^ANN"});
    SummaryView view(true);
    const UploadCommandResult result = Run(view);

    EXPECT_EQ(result.refusal, UploadRefusal::DicomDirDeclined);
    EXPECT_EQ(prompter.asked.size(), 1u);
    EXPECT_TRUE(view.shown.empty());
    EXPECT_FALSE(result.bHasSummary);
}

// How files are grouped into patients and studies, on the facts alone.
struct GroupingCase {
    const char* label;
    std::vector<DicomHeader> headers;
    // One entry for each patient in order of appearance: {1, 1} is two patients with one study
    // each, {2} is one patient with two.
    std::vector<std::size_t> studiesPerPatient;
};

// The date and description default to empty; the cases below fill them in where the study UID is
// missing.
DicomHeader Header(const char* name, const char* id, const char* uid, const char* date = "",
                   const char* description = "") {
    DicomHeader header;
    header.strPatientName = name;
    header.strPatientId = id;
    header.strStudyUid = uid;
    header.strStudyDate = date;
    header.strStudyDescription = description;
    return header;
}

class SummaryGrouping : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(SummaryGrouping, GroupsAsAPersonWould) {
    UploadSummaryBuilder builder;
    // Opens the source that the files added next are counted under.
    builder.BeginSource(SourceKind::Folder, "/x");
    for (const DicomHeader& header : GetParam().headers) {
        FileFacts facts;
        facts.bOpened = true;
        facts.read = HeaderRead::Dicom;
        facts.header = header;
        builder.AddFile(facts);
    }
    const UploadSummary summary = builder.Take();
    std::vector<std::size_t> studies;
    for (const PatientSummary& patient : summary.patients) {
        studies.push_back(patient.studies.size());
    }
    EXPECT_EQ(studies, GetParam().studiesPerPatient);
}

// A patient is the name and ID together, so the same ID, and even the same study UID, under
// another name makes a second patient. Studies are told apart by UID. Without one, the date and
// description stand in: two CT files of the same day make one study, while CT and MR make two.
// Wholly empty headers still form one patient with one study.
INSTANTIATE_TEST_SUITE_P(
    Cases, SummaryGrouping,
    ::testing::Values(
        GroupingCase{"SameIdOtherName", {Header("A", "1", "u1"), Header("B", "1", "u1")}, {1, 1}},
        GroupingCase{"SameNameOtherId", {Header("A", "1", "u1"), Header("A", "2", "u2")}, {1, 1}},
        GroupingCase{"TwoStudiesOnePatient", {Header("A", "1", "u1"), Header("A", "1", "u2")}, {2}},
        GroupingCase{
            "NoUidsSameDay",
            {Header("A", "1", "", "20240101", "CT"), Header("A", "1", "", "20240101", "CT")},
            {1}},
        GroupingCase{
            "NoUidsOtherDescription",
            {Header("A", "1", "", "20240101", "CT"), Header("A", "1", "", "20240101", "MR")},
            {2}},
        GroupingCase{"EmptyHeaders", {Header("", "", ""), Header("", "", "")}, {1}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
