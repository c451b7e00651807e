// Uploads with a DICOMDIR source and the summary turned off in Settings: its patients are
// confirmed in a Yes/No box; No with nothing else to send ends quietly, Yes lists its files after
// the File box's and the folder's.
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "UploadFixture.h"
#include "app/dialogs/MessageBox.h"
#include "studymodel/TestDicomDirBuilder.h"
#include "upload/SettingNames.h"

namespace {

class MainWindowDicomDirTest : public ServedWindowTest {
protected:
    void SetUp() override {
        ServedWindowTest::SetUp();
        SeedNumber(kValueShowSummary, 0);
    }

    // A medium with one patient whose one image is IMAGES/IM1.
    QString MakeMedium() {
        const QString media = MakeDicomFolder(m_work.path(), "MEDIA/IMAGES", 1) + "/..";
        // The file loses its extension to match the ReferencedFileID below, where a backslash
        // separates the folder from the name.
        QFile::rename(media + "/IMAGES/IM1.dcm", media + "/IMAGES/IM1");
        // Records are built from the image upwards, because each parent takes its finished
        // children in its initializer.
        const TestRecord image{"IMAGE", {{"ReferencedFileID", "IMAGES\\IM1"}}, {}};
        const TestRecord series{"SERIES", {{"SeriesInstanceUID", "1.2.3.1"}}, {image}};
        const TestRecord study{"STUDY", {{"StudyInstanceUID", "1.2.3"}}, {series}};
        // The path so far ends in IMAGES/.., and cleaning it gives MEDIA/DICOMDIR.
        const QString dicomDir = QDir::cleanPath(media) + "/DICOMDIR";
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and cannot be
        // used in a function returning QString.
        EXPECT_TRUE(
            WriteTestDicomDir(dicomDir.toStdString(),
                              {TestRecord{"PATIENT", {{"PatientName", "DOE^JANE"}}, {study}}}));
        return dicomDir;
    }
};

TEST_F(MainWindowDicomDirTest, DeclinedPatientsWithNothingElseEndQuietly) {
    const QString dicomDir = MakeMedium();
    CCirroliftDlg& dlg = Open();
    // Without this old entry the list would be empty anyway, and the count of 0 below would not
    // show that a new upload clears it.
    W<QListWidget>("listUpload")->addItem(QStringLiteral("left from before"));
    Type("editDicomDir", dicomDir);
    // The No must be queued, since an empty queue answers Yes.
    m_ui->confirmAnswers = {false};
    Click("btnUpload");
    EXPECT_EQ(m_ui->questions.size(), 1u);
    EXPECT_TRUE(m_ui->messages.empty());
    EXPECT_EQ(Text("lblStatus"), QStringLiteral("Starting..."));
    EXPECT_EQ(W<QListWidget>("listUpload")->count(), 0);
    EXPECT_FALSE(dlg.IsUploadRunning());
    EXPECT_TRUE(Enabled("btnExit"));
}

// A medium with 80 patients: the confirmation keeps every name and its Yes and No, and stays on
// the screen with the names scrolling.
TEST_F(MainWindowDicomDirTest, ManyPatientsScrollInsideTheScreen) {
    std::vector<TestRecord> patients;
    std::string names;
    for (int i = 1; i <= 80; ++i) {
        const std::string name = "PATIENT^NUMBER" + std::to_string(i);
        // The patients have no studies, as this test looks only at their names in the
        // confirmation.
        patients.push_back(TestRecord{"PATIENT", {{"PatientName", name}}, {}});
        // Every name ends its own line, so the expected text has an empty line between the last
        // name and the question.
        names += name + "\n";
    }
    const QString dicomDir = m_work.path() + "/DICOMDIR";
    ASSERT_TRUE(WriteTestDicomDir(dicomDir.toStdString(), patients));
    Open();
    Type("editDicomDir", dicomDir);
    // With the scripted hook gone, the question is built as a real CMessageBox and reaches the
    // dialog script below, which can then measure it.
    Seams().confirm = nullptr;
    // Shows that the script really ran; otherwise its expectations could be skipped without a
    // failure.
    bool looked = false;
    m_ui->dialogScripts.push_back([&](QDialog& dialog) {
        auto& box = dynamic_cast<CMessageBox&>(dialog);
        // The runDialog hook does not show the dialog itself, so the script does, and lets the
        // layout settle before reading the frame height and the scroll bar.
        box.show();
        QApplication::processEvents();
        looked = true;
        EXPECT_EQ(box.Text().toStdString(),
                  "Following patient(s) found: 80\n" + names + "\n do you want to proceed?");
        EXPECT_EQ(box.IconKind(), QMessageBox::Question);
        EXPECT_LE(box.frameGeometry().height(), box.screen()->availableGeometry().height());
        EXPECT_TRUE(box.TextArea()->verticalScrollBar()->isVisible());
        // Declining leaves nothing to send, so this test needs no service.
        return static_cast<int>(QDialog::Rejected);  // No
    });
    Click("btnUpload");
    EXPECT_TRUE(looked);
    EXPECT_EQ(Text("lblStatus"), QStringLiteral("Starting..."));
    EXPECT_TRUE(m_ui->messages.empty());
}

TEST_F(MainWindowDicomDirTest, FileThenFolderThenDicomDirAllGo) {
    ServiceProcess& service = StartService();
    ASSERT_TRUE(service.Running()) << service.Error();
    SeedString("AccessURL", service.BaseUrl());
    const QString dicomDir = MakeMedium();
    const QString folder = MakeDicomFolder(m_work.path(), "folder", 2);
    Open();
    Type("editFile", folder + "/IM2.dcm");
    Type("editFolder", folder);
    Type("editDicomDir", dicomDir);
    Click("btnUpload");
    // The upload goes on after the click returns; the Exit button being enabled again marks its
    // end, and only then are the list and status final.
    ASSERT_TRUE(WaitUntil([&] { return Enabled("btnExit"); }));

    QStringList listed;
    for (int i = 0; i < W<QListWidget>("listUpload")->count(); ++i) {
        listed << W<QListWidget>("listUpload")->item(i)->text();
    }
    const QString medium = QFileInfo(dicomDir).absolutePath();
    // One file, two from the folder and one from the medium make the 4 in the status. IM2.dcm is
    // named by both the File box and the folder, and it is listed and sent twice: duplicates are
    // kept.
    EXPECT_EQ(listed, (QStringList{folder + "/IM2.dcm", folder + "/IM1.dcm", folder + "/IM2.dcm",
                                   medium + "/IMAGES/IM1"}));
    // Only the medium's patients are asked about, and the empty answer queue says Yes.
    EXPECT_EQ(m_ui->questions.size(), 1u);
    EXPECT_EQ(Text("lblStatus"), QStringLiteral("Sent 4 of 4"));
}

}  // namespace
