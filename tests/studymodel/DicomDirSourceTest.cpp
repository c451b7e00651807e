/*
 * Tests AddDicomDirFiles from the DICOMDIR on disk to the caller's list of files: it reads the
 * patients, puts their names to the user as one question, and after a yes appends the paths of the
 * referenced files. A ScriptedPrompter gives the answer and records what was asked, so a test can
 * check the question and the list together. In these tests the result is false just when the user
 * says no; a path that names no file, or a file that is no DICOMDIR, gives true and adds nothing.
 */
#include "studymodel/DicomDirSource.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "studymodel/DicomDirTestSupport.h"
#include "studymodel/TestDicomDirBuilder.h"

namespace {

using Files = std::vector<std::string>;

// The text is compared character by character: the count, one line per name, an empty line, then
// the question with its leading space.
const char kTwoPatients[] =
    "Following patient(s) found: 2\nDOE^JOHN\nROE^JANE\n\n do you want to proceed?";

// The media's files in tree order: patient, study, series, document; the PR file is left out.
Files BasicFiles(const std::string& folder) {
    // The prefix is joined on directly, so it must end in a slash, or be empty for paths relative
    // to the current folder.
    return {folder + "IMAGES/IM000001", folder + "IMAGES/IM000002", folder + "IMAGES/IM000003",
            folder + "IMAGES/IM000004", folder + "IMAGES/SUB/IM000005"};
}

TEST(MakePatientConfirmationTest, PutsEachNameOnALineOfItsOwn) {
    EXPECT_EQ(MakePatientConfirmation({"DOE^JOHN", "ROE^JANE"}), kTwoPatients);
    // A patient without a name still counts and takes a line, here an empty one, so the count and
    // the lines agree.
    EXPECT_EQ(MakePatientConfirmation({"", "A"}),
              "Following patient(s) found: 2\n\nA\n\n do you want to proceed?");
    EXPECT_EQ(MakePatientConfirmation({}),
              "Following patient(s) found: 0\n\n do you want to proceed?");
}

class DicomDirSourceTest : public ::testing::Test {
protected:
    // A failed assertion in SetUp makes GoogleTest skip the test body, so missing fixtures show up
    // once here and not as a row of odd file errors.
    void SetUp() override { ASSERT_FALSE(DicomDirFixtures().empty()); }

    std::string Basic() const { return DicomDirFixtures() + "/basic/"; }
};

TEST_F(DicomDirSourceTest, AppendsTheReferencedFilesAfterThoseAlreadyListed) {
    ScriptedPrompter yes({}, true);
    // This entry names no real file. It shows that earlier entries are neither checked nor moved,
    // and that new ones go behind them.
    Files files{"/earlier/file"};
    EXPECT_TRUE(AddDicomDirFiles(files, Basic() + "DICOMDIR", yes));

    EXPECT_EQ(yes.asked, Files{kTwoPatients});
    EXPECT_TRUE(yes.informed.empty());
    Files expected{"/earlier/file"};
    for (const std::string& file : BasicFiles(Basic())) {
        expected.push_back(file);
    }
    EXPECT_EQ(files, expected);
}

TEST_F(DicomDirSourceTest, AppendsNothingWhenTheUserSaysNo) {
    ScriptedPrompter no({}, false);
    Files files{"/earlier/file"};
    EXPECT_FALSE(AddDicomDirFiles(files, Basic() + "DICOMDIR", no));
    EXPECT_EQ(no.asked, Files{kTwoPatients});
    EXPECT_EQ(files, Files{"/earlier/file"});
}

TEST_F(DicomDirSourceTest, AsksNothingWhenThePathNamesNoFile) {
    TempFolder dir;
    ASSERT_EQ(symlink((dir.Path("gone")).c_str(), (dir.Path("dangling")).c_str()), 0);
    // Four ways to name no file: an empty path, a missing name, a folder, and a link whose target
    // is gone. The prompter would say yes, so an empty list of questions proves that the call
    // stopped before asking.
    for (const std::string& path :
         {std::string(), dir.Path("missing"), dir.Root(), dir.Path("dangling")}) {
        ScriptedPrompter yes({}, true);
        Files files;
        EXPECT_TRUE(AddDicomDirFiles(files, path, yes)) << path;
        EXPECT_TRUE(yes.asked.empty()) << path;
        EXPECT_TRUE(files.empty()) << path;
    }
}

TEST_F(DicomDirSourceTest, AsksAboutNoPatientsForAFileThatIsNoDicomDir) {
    TempFolder dir;
    WriteFile(dir.Path("DICOMDIR"), "plain text\n");
    ScriptedPrompter yes({}, true);
    Files files;
    // Unlike a missing path, a file that exists but cannot be read as a DICOMDIR still leads to
    // the question, with a count of 0.
    EXPECT_TRUE(AddDicomDirFiles(files, dir.Path("DICOMDIR"), yes));
    EXPECT_EQ(yes.asked, Files{"Following patient(s) found: 0\n\n do you want to proceed?"});
    EXPECT_TRUE(files.empty());
}

TEST_F(DicomDirSourceTest, TakesFileIdsRelativeToTheCurrentFolderForABareName) {
    const std::string saved = std::filesystem::current_path();
    ASSERT_EQ(chdir(Basic().c_str()), 0);
    ScriptedPrompter yes({}, true);
    Files files;
    // The result is checked after the old folder is restored, because the working folder is shared
    // by the tests that run later in this process.
    const bool result = AddDicomDirFiles(files, "DICOMDIR", yes);
    ASSERT_EQ(chdir(saved.c_str()), 0);
    EXPECT_TRUE(result);
    EXPECT_EQ(files, BasicFiles(""));
}

TEST_F(DicomDirSourceTest, FindsTheFilesOfMediaMountedWithLowerCaseNames) {
    const std::string lower = DicomDirFixtures() + "/lower/";
    ScriptedPrompter yes({}, true);
    Files files;
    EXPECT_TRUE(AddDicomDirFiles(files, lower + "dicomdir", yes));
    EXPECT_EQ(yes.asked, Files{kTwoPatients});
    // The paths carry the names as they stand on disk, in lower case.
    EXPECT_EQ(files, (Files{lower + "images/im000001", lower + "images/im000002",
                            lower + "images/im000003", lower + "images/im000004",
                            lower + "images/sub/im000005"}));
}

// File IDs that try to leave the DICOMDIR's folder are skipped like missing files; only the
// files inside it are taken, each as often as it is referenced.
TEST_F(DicomDirSourceTest, SkipsFileIdsThatLeaveTheFolderAndThoseThatNameNoFile) {
    TempFolder dir;
    const std::string media = dir.Path("MEDIA");
    WriteFile(dir.Path("OUTSIDE"), "secret");
    WriteFile(media + "/IMAGES/IM1", "x");
    ASSERT_EQ(symlink((dir.Path("OUTSIDE")).c_str(), (media + "/LINKOUT").c_str()), 0);
    // The link's target is taken from the folder that holds it, so UP leads from MEDIA to its
    // parent. "UP\\OUTSIDE" therefore gets out without a ".." in the ID, and a check of the ID's
    // text alone would let it through.
    ASSERT_EQ(symlink("..", (media + "/UP").c_str()), 0);
    ASSERT_EQ(symlink("IMAGES/IM1", (media + "/LINKIN").c_str()), 0);

    // Three of the thirteen IDs survive: "IMAGES\\IM1", "LINKIN" and the second "IMAGES\\IM1". The
    // others are absolute, contain ".." or an empty component, lead outside through a link, or
    // name a folder or a missing file.
    const std::string fileIds[] = {
        "IMAGES\\IM1",       "..\\OUTSIDE",   "IMAGES\\..\\..\\OUTSIDE",
        "\\OUTSIDE",         "IMAGES\\\\IM1", "IMAGES/../../OUTSIDE",
        "LINKOUT",           "UP\\OUTSIDE",   "IMAGES",
        "IMAGES\\MISSING",   "LINKIN",        "IMAGES\\IM1",
        dir.Path("OUTSIDE"),
    };
    std::vector<TestRecord> images;
    for (const std::string& id : fileIds) {
        images.push_back(TestRecord{"IMAGE", {{"ReferencedFileID", id}}, {}});
    }
    // A record without any file ID must add nothing, not even the folder's own path.
    images.push_back(TestRecord{"IMAGE", {{"InstanceNumber", "1"}}, {}});
    // The records are built from the inside out, since each one is given its children when it is
    // made.
    const TestRecord series{"SERIES", {{"SeriesInstanceUID", "1.1.1"}}, images};
    const TestRecord study{"STUDY", {{"StudyInstanceUID", "1.1"}}, {series}};
    ASSERT_TRUE(WriteTestDicomDir(media + "/DICOMDIR",
                                  {TestRecord{"PATIENT", {{"PatientName", "X"}}, {study}}}));

    ScriptedPrompter yes({}, true);
    Files files;
    EXPECT_TRUE(AddDicomDirFiles(files, media + "/DICOMDIR", yes));
    // The order is that of the records, and the repeated ID gives a second entry.
    EXPECT_EQ(files, (Files{media + "/IMAGES/IM1", media + "/LINKIN", media + "/IMAGES/IM1"}));
}

}  // namespace
