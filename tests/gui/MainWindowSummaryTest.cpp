// The summary before an upload: the patients of every source in one dialog, the upload waiting
// for Yes, No sending nothing; and the window's manners around it (Enter on a focused button,
// the settings dialog's address check and the summary setting).
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include "UploadFixture.h"
#include "app/dialogs/CloudSettingsDlg.h"
#include "testkit/TempFolder.h"
#include "testkit/DicomFiles.h"

namespace {

// Checks the dialog that lists what is about to be sent, and the window and settings behaviour
// around it. The tests that reach the service build real DICOM sources, point the stored address
// at it, queue a script for the dialog and then click Upload; the script copies what the dialog
// shows and returns the answer. The service's log and the upload list then tell whether anything
// was sent. Scripts must be queued before the click that opens their dialog.
class MainWindowSummaryTest : public ServedWindowTest {
protected:
    // Two patients in a folder, made with DCMTK's tools, and a DICOMDIR naming a third.
    void MakeSources() {
        DicomFields doe;
        doe.patientName = "DOE^JOHN";
        doe.patientId = "P1";
        doe.studyDescription = "HEAD";
        doe.studyUid = "1.2.840.7.1";
        MakeDicom(m_files, "study/a.dcm", doe);
        MakeDicom(m_files, "study/b.dcm", doe);
        // Copied from the first patient, so the study description stays the same while name, ID
        // and study UID differ. The folder thus holds three files for two patients, and with the
        // DICOMDIR the summary comes to four files and three patients.
        DicomFields roe = doe;
        roe.patientName = "ROE^JANE";
        roe.patientId = "P2";
        roe.studyUid = "1.2.840.7.2";
        MakeDicom(m_files, "study/c.dcm", roe);
        m_dicomDir = MakeDicomDir(m_files, "cd", {"ZOE^ANN"});
    }

    // What the summary dialog showed when it was run, and the window's state at that moment.
    struct Shown {
        QString patientsLabel;
        QStringList patients;
        QStringList sources;
        QString total;
        QString question;
        // Both flags start at the opposite of what the test expects, so a dialog that never ran
        // cannot pass for a correct one.
        bool defaultIsYes = false;
        bool runningMeanwhile = true;
    };

    // The script runs later, inside the click on Upload, and fills `shown` through a reference, so
    // that object has to live until the click is done. No button is pressed: the returned value
    // stands as the dialog's result.
    void ScriptSummary(Shown& shown, int answer) {
        m_ui->dialogScripts.push_back([this, &shown, answer](QDialog& d) {
            EXPECT_EQ(d.objectName(), QStringLiteral("CUploadSummaryDlg"));
            shown.patientsLabel = d.findChild<QLabel*>("labelPatients")->text();
            const QTreeWidget* tree = d.findChild<QTreeWidget*>("treePatients");
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                shown.patients << tree->topLevelItem(i)->text(0);
            }
            const QListWidget* sources = d.findChild<QListWidget*>("listSources");
            for (int i = 0; i < sources->count(); ++i) {
                shown.sources << sources->item(i)->text();
            }
            shown.total = d.findChild<QLabel*>("labelTotal")->text();
            shown.question = d.findChild<QLabel*>("labelQuestion")->text();
            shown.defaultIsYes = d.findChild<QDialogButtonBox*>("buttons")
                                     ->button(QDialogButtonBox::Yes)
                                     ->isDefault();
            // Read while the dialog is up, which is the only moment that can show the upload
            // waiting for the answer.
            shown.runningMeanwhile = m_dlg->IsUploadRunning();
            return answer;
        });
    }

    QListWidget* List() const { return W<QListWidget>("listUpload"); }

    TempFolder m_files;
    std::string m_dicomDir;
};

TEST_F(MainWindowSummaryTest, ListsThePatientsOfTheFolderAndTheDicomDirAndWaitsForYes) {
    ServiceProcess& service = StartService();
    ASSERT_TRUE(service.Running()) << service.Error();
    SeedString("AccessURL", service.BaseUrl());
    MakeSources();
    Open();
    Type("editFolder", QString::fromStdString(m_files.Path("study")));
    Type("editDicomDir", QString::fromStdString(m_dicomDir));
    Shown shown;
    ScriptSummary(shown, QDialog::Accepted);
    Click("btnUpload");
    // Exit is enabled again once the run has ended; the list and the log are complete only then.
    ASSERT_TRUE(WaitUntil([&] { return Enabled("btnExit"); }));

    EXPECT_TRUE(m_ui->questions.empty());  // the DICOMDIR asked nothing of its own
    EXPECT_FALSE(shown.runningMeanwhile);
    EXPECT_EQ(shown.patientsLabel, QStringLiteral("3 patients"));
    // ASSERT stops the test here if the count is wrong, because the lines below index into the
    // list.
    ASSERT_EQ(shown.patients.size(), 3);
    EXPECT_TRUE(shown.patients[0].startsWith(QStringLiteral("DOE^JOHN  ID P1")));
    EXPECT_TRUE(shown.patients[1].startsWith(QStringLiteral("ROE^JANE  ID P2")));
    EXPECT_TRUE(shown.patients[2].startsWith(QStringLiteral("ZOE^ANN")));
    ASSERT_EQ(shown.sources.size(), 2);
    EXPECT_TRUE(shown.sources[0].startsWith(QStringLiteral("Folder  ")));
    EXPECT_TRUE(shown.sources[1].startsWith(QStringLiteral("DICOMDIR  ")));
    EXPECT_TRUE(shown.total.startsWith(QStringLiteral("4 files, ")));
    EXPECT_EQ(shown.question, QStringLiteral("Send these files?"));
    EXPECT_TRUE(shown.defaultIsYes);
    // Three files from the folder and one from the DICOMDIR.
    EXPECT_EQ(List()->count(), 4);
    EXPECT_NE(service.Log().find("uploadC.php"), std::string::npos);
}

TEST_F(MainWindowSummaryTest, NoSendsNothingFromAnySource) {
    ServiceProcess& service = StartService();
    ASSERT_TRUE(service.Running()) << service.Error();
    SeedString("AccessURL", service.BaseUrl());
    MakeSources();
    CCirroliftDlg& dlg = Open();
    Type("editFolder", QString::fromStdString(m_files.Path("study")));
    Type("editDicomDir", QString::fromStdString(m_dicomDir));
    Shown shown;
    ScriptSummary(shown, QDialog::Rejected);
    Click("btnUpload");

    // Proves that the dialog did run with all the sources read; otherwise the empty list and log
    // below could simply mean that nothing had been found.
    EXPECT_EQ(shown.patients.size(), 3);
    // No wait is needed: the answer was given within the click, and after No there is no run to
    // finish.
    EXPECT_FALSE(dlg.IsUploadRunning());
    EXPECT_TRUE(Enabled("btnExit"));
    EXPECT_EQ(List()->count(), 0);
    EXPECT_TRUE(m_ui->messages.empty());
    EXPECT_EQ(service.Log().find("uploadC.php"), std::string::npos);
}

TEST_F(MainWindowSummaryTest, TurnedOffInSettingsTheUploadAsksNothing) {
    ServiceProcess& service = StartService();
    ASSERT_TRUE(service.Running()) << service.Error();
    SeedString("AccessURL", service.BaseUrl());
    MakeSources();
    CCirroliftDlg& dlg = Open();
    m_ui->dialogScripts.push_back([](QDialog& d) {
        return DriveDialog(d, [](QDialog& settings) {
            QCheckBox* check = settings.findChild<QCheckBox*>("checkShowSummary");
            EXPECT_TRUE(check->isChecked());  // on by default
            check->setChecked(false);
            // Return accepts the settings dialog, which must both change the open window and store
            // the choice.
            QTest::keyClick(&settings, Qt::Key_Return);
        });
    });
    Click("btnSettings");
    EXPECT_FALSE(dlg.m_bShowSummary);
    EXPECT_EQ(StoredNumber(kValueShowSummary), 0u);

    Type("editFolder", QString::fromStdString(m_files.Path("study")));
    Click("btnUpload");
    ASSERT_TRUE(WaitUntil([&] { return Enabled("btnExit"); }));
    // The settings dialog is the only one recorded, so the upload went ahead without a summary.
    EXPECT_EQ(m_ui->dialogs, std::vector<QString>{QStringLiteral("CCloudSettingsDlg")});
    // Only the folder was typed in this time, so the DICOMDIR's file is not among them.
    EXPECT_EQ(List()->count(), 3);
}

// Enter works on the button that has the focus; Upload only takes it when no button has it.
TEST_F(MainWindowSummaryTest, EnterPressesTheFocusedButton) {
    CCirroliftDlg& dlg = Open();
    // Without a code the Copy button would be disabled and could not take the focus.
    W<QLineEdit>("editAccessCode")->setText(QStringLiteral("Q123456789012"));
    Type("editFile", QStringLiteral("some.dcm"));
    QApplication::clipboard()->clear();
    W<QWidget>("btnCopyAccessCode")->setFocus();
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Q123456789012"));
    // Upload is ready to start at this point, as a source is filled in for a vCD, so the missing
    // job shows that Enter went to the Copy button alone.
    EXPECT_EQ(dlg.m_pUploadJob, nullptr);  // no upload was started
    EXPECT_TRUE(m_ui->dialogs.empty());

    W<QWidget>("btnSettings")->setFocus();
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_EQ(m_ui->dialogs, std::vector<QString>{QStringLiteral("CCloudSettingsDlg")});
    EXPECT_EQ(dlg.m_pUploadJob, nullptr);

    // In a text box, Enter is the default button's: Upload.
    W<QWidget>("editFile")->setFocus();
    QTest::keyClick(&dlg, Qt::Key_Return);
    // Only the start matters here; the named file need not exist and the test does not wait for an
    // end.
    EXPECT_NE(dlg.m_pUploadJob, nullptr);
}

struct AddressCase {
    const char* typed;
    bool taken;
};

TEST_F(MainWindowSummaryTest, SettingsTakeOnlyAnAddressARequestCanGoTo) {
    const AddressCase cases[] = {
        {"htp//127.0.0.1:18431", false},   {"127.0.0.1:18431", false},
        {"ftp://127.0.0.1/", false},       {"http://", false},
        {"http://127.0.0.1:99999", false}, {"", true},
        {"http://127.0.0.1:18431", true},  {"https://cloud.example/base/", true},
        {" http://127.0.0.1:5\t", true},
    };
    for (const AddressCase& c : cases) {
        SCOPED_TRACE(c.typed);
        m_ui->messages.clear();
        // Built anew for each row with a known address, so that a refused entry can be seen to
        // leave that address in place.
        CCloudSettingsDlg dialog("http://127.0.0.1:1", nullptr);
        const int result = DriveDialog(dialog, [&](QDialog& d) {
            d.findChild<QLineEdit*>("editCloudServer")->setText(QString::fromUtf8(c.typed));
            QTest::keyClick(&d, Qt::Key_Return);
        });
        EXPECT_EQ(result == QDialog::Accepted, c.taken);
        EXPECT_EQ(dialog.m_strCloudServer, c.taken
                                               ? QString::fromUtf8(c.typed).trimmed().toStdString()
                                               : "http://127.0.0.1:1");
        // Compares the whole list: a refusal shows this message exactly once, and an accepted
        // address shows none.
        EXPECT_EQ(m_ui->messages,
                  c.taken ? std::vector<std::string>{}
                          : std::vector<std::string>{
                                "The address must start with http:// or https:// and name a "
                                "host."});
    }
}

}  // namespace
