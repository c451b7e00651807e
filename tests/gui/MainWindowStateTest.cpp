// The main window's start-up state, the control-state rule, the radio and browse handlers and
// the About box.
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>

#include "MainWindowFixture.h"
#include "app/controls/NewLabel.h"

namespace {

const char* const kVcdControls[] = {"labelAccessCode", "editAccessCode", "lblExpire",
                                    "editExpire",      "spinExpire",     "lblDays"};

TEST_F(MainWindowTest, FirstStartShowsTheDefaultsAndCreatesTheKey) {
    CCirroliftDlg& dlg = Open();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Norvane Cirrolift"));
    EXPECT_TRUE(W<QRadioButton>("radioVcd")->isChecked());
    EXPECT_FALSE(W<QRadioButton>("radioAccount")->isChecked());
    EXPECT_EQ(Text("editExtension"), QStringLiteral("dcm"));
    EXPECT_EQ(W<QCheckBox>("checkRecursive")->checkState(), Qt::Unchecked);
    EXPECT_EQ(W<QCheckBox>("checkIgnoreNonDicom")->checkState(), Qt::Unchecked);
    EXPECT_EQ(Text("lnkStorage"), QStringLiteral(CIRROLIFT_DEFAULT_SERVICE_URL));
    EXPECT_EQ(Text("lblLogin"), QStringLiteral("Click Login... first"));
    EXPECT_EQ(Text("lblStatus"), QString());
    EXPECT_EQ(Text("btnLogin"), QStringLiteral("Login"));
    EXPECT_EQ(W<QProgressBar>("progress")->value(), 0);
    EXPECT_EQ(W<QListWidget>("listUpload")->count(), 0);
    EXPECT_FALSE(Enabled("btnUpload"));
    EXPECT_TRUE(Enabled("btnExit"));
    EXPECT_FALSE(Enabled("btnLogin"));
    EXPECT_FALSE(Enabled("lblLogin"));
    for (const char* name : kVcdControls) {
        EXPECT_TRUE(Enabled(name)) << name;
    }
    for (const char* name : {"lblFolder", "lblFile", "lblDicomDir", "lblStorageOn"}) {
        auto* label = W<CNewLabel>(name);
        EXPECT_EQ(label->TextColor(), QColor(0, 128, 128)) << name;
        EXPECT_TRUE(label->font().bold()) << name;
    }
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(m_home->ConfigDir()) +
                                  "/Norvane/Cirrolift/Settings.conf"));
}

// Any one source box with any text, blanks included, enables Upload for a vCD.
TEST_F(MainWindowTest, TabOrderFollowsTheTemplate) {
    CCirroliftDlg& dlg = Open();
    const QStringList expected = {
        "editFolder", "checkRecursive", "editExtension", "checkIgnoreNonDicom",
        "editFile",   "btnBrowseFile",  "editDicomDir",  "btnBrowseDicomDir",
        "radioVcd",   "radioAccount",   "editExpire",    "btnLogin",
        "listUpload", "editAccessCode", "btnUpload",     "btnSettings",
        "btnExit"};
    QStringList chain;
    QWidget* widget = W("editFolder");
    do {
        if (expected.contains(widget->objectName()) && !chain.contains(widget->objectName())) {
            chain << widget->objectName();
        }
        widget = widget->nextInFocusChain();
    } while (widget != W("editFolder") && widget != &dlg);
    EXPECT_EQ(chain, expected);
}

TEST_F(MainWindowTest, AnySourceTextEnablesUploadForAVcd) {
    Open();
    for (const char* box : {"editFolder", "editFile", "editDicomDir"}) {
        for (const QString& text : {QStringLiteral("x"), QStringLiteral("   ")}) {
            Type(box, text);
            EXPECT_TRUE(Enabled("btnUpload")) << box << " '" << text.toStdString() << "'";
            QTest::keyClick(W(box), Qt::Key_End);
            for (int i = 0; i < text.size(); ++i) {
                QTest::keyClick(W(box), Qt::Key_Backspace);
            }
            EXPECT_FALSE(Enabled("btnUpload")) << box;
        }
    }
}

TEST_F(MainWindowTest, AccountWithoutLoginNeedsTheLoginFirst) {
    CCirroliftDlg& dlg = Open();
    W<QLineEdit>("editAccessCode")->setText(QStringLiteral("000-111"));
    Type("editFile", QStringLiteral("/tmp/a.dcm"));
    Click("radioAccount");
    EXPECT_FALSE(Enabled("btnUpload"));
    EXPECT_TRUE(Enabled("btnLogin"));
    EXPECT_TRUE(Enabled("lblLogin"));
    for (const char* name : kVcdControls) {
        EXPECT_FALSE(Enabled(name)) << name;
    }
    EXPECT_EQ(Text("editAccessCode"), QString());
    EXPECT_FALSE(dlg.m_login.IsLoggedIn());
}

TEST_F(MainWindowTest, RadioButtonsClearOrKeepTheAccessCode) {
    CCirroliftDlg& dlg = Open();
    // Without an account code the account keeps whatever code is held.
    dlg.m_csUploadStrings.SetAccessCode("KEPT");
    Click("radioAccount");
    EXPECT_EQ(dlg.m_csUploadStrings.GetAccessCode(), "KEPT");
    // A vCD always starts without one.
    W<QLineEdit>("editAccessCode")->setText(QStringLiteral("shown"));
    Click("radioVcd");
    EXPECT_EQ(dlg.m_csUploadStrings.GetAccessCode(), "");
    EXPECT_EQ(Text("editAccessCode"), QString());
}

TEST_F(MainWindowTest, StoredChoicesComeBackAtTheNextStart) {
    Open();
    Click("radioAccount");
    Type("editExtension", QStringLiteral("DCM"));
    Click("checkRecursive");
    Click("btnExit");
    EXPECT_FALSE(m_dlg->isVisible());
    EXPECT_EQ(StoredNumber("StorageType"), 1u);
    EXPECT_EQ(StoredString("Extension"), "DCM");
    EXPECT_EQ(StoredNumber("Recursive"), 1u);
    EXPECT_EQ(StoredNumber("IgnoreNonDICOM"), 0u);

    Open();
    EXPECT_TRUE(W<QRadioButton>("radioAccount")->isChecked());
    EXPECT_EQ(Text("editExtension"), QStringLiteral("DCM"));
    EXPECT_EQ(W<QCheckBox>("checkRecursive")->checkState(), Qt::Checked);
    EXPECT_TRUE(Enabled("btnLogin"));
}

TEST_F(MainWindowTest, EmptyExtensionIsStoredAndTheNextStartShowsDcm) {
    Open();
    W<QLineEdit>("editExtension")->clear();
    QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dlg->isVisible());
    Open();
    EXPECT_EQ(Text("editExtension"), QStringLiteral("dcm"));
}

TEST_F(MainWindowTest, StorageTypeOutsideTheGroupChecksNeitherAndActsAsAccount) {
    for (uint32_t stored : {5u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(stored);
        SeedNumber("StorageType", stored);
        Open();
        EXPECT_FALSE(W<QRadioButton>("radioVcd")->isChecked());
        EXPECT_FALSE(W<QRadioButton>("radioAccount")->isChecked());
        Type("editFile", QStringLiteral("a.dcm"));
        EXPECT_FALSE(Enabled("btnUpload"));
        EXPECT_TRUE(Enabled("btnLogin"));
        EXPECT_FALSE(Enabled("editAccessCode"));
        m_dlg->close();  // the close box acts as Exit
        EXPECT_EQ(StoredNumber("StorageType"), 0xFFFFFFFFu);
    }
    // Picking a destination then stores it.
    Open();
    Click("radioVcd");
    Click("btnExit");
    EXPECT_EQ(StoredNumber("StorageType"), 0u);
}

TEST_F(MainWindowTest, CheckBoxValuesOutsideTwoStates) {
    SeedNumber("Recursive", 7);
    SeedNumber("IgnoreNonDICOM", 2);
    Open();
    EXPECT_EQ(W<QCheckBox>("checkRecursive")->checkState(), Qt::Unchecked);
    EXPECT_EQ(W<QCheckBox>("checkIgnoreNonDicom")->checkState(), Qt::PartiallyChecked);
    Click("btnExit");
    EXPECT_EQ(StoredNumber("Recursive"), 0u);
    EXPECT_EQ(StoredNumber("IgnoreNonDICOM"), 2u);

    // A click leaves the partial state for good.
    Open();
    Click("checkIgnoreNonDicom");
    EXPECT_EQ(W<QCheckBox>("checkIgnoreNonDicom")->checkState(), Qt::Checked);
    Click("checkIgnoreNonDicom");
    EXPECT_EQ(W<QCheckBox>("checkIgnoreNonDicom")->checkState(), Qt::Unchecked);
}

TEST_F(MainWindowTest, BrowseButtonsFillTheBoxesAndCancelKeepsThem) {
    Open();
    const QString file = m_work.path() + "/scan.dcm";
    m_ui->fileAnswers = {file, QString(), m_work.path() + "/DICOMDIR"};
    Click("btnBrowseFile");
    EXPECT_EQ(Text("editFile"), file);
    EXPECT_TRUE(Enabled("btnUpload"));
    Click("btnBrowseFile");
    EXPECT_EQ(Text("editFile"), file);
    Click("btnBrowseDicomDir");
    EXPECT_EQ(Text("editDicomDir"), m_work.path() + "/DICOMDIR");

    ASSERT_EQ(m_ui->fileRequests.size(), 3u);
    EXPECT_EQ(m_ui->fileRequests[0].filter, QStringLiteral("DICOM File (*.dcm);;All Files (*)"));
    EXPECT_EQ(m_ui->fileRequests[0].defaultExt, QStringLiteral("dcm"));
    EXPECT_EQ(m_ui->fileRequests[0].initialName, QStringLiteral("*.dcm"));
    EXPECT_EQ(m_ui->fileRequests[2].filter, QStringLiteral("All Files (*)"));
    EXPECT_EQ(m_ui->fileRequests[2].defaultExt, QString());
    EXPECT_EQ(m_ui->fileRequests[2].initialName, QStringLiteral("DICOMDIR"));
}

TEST_F(MainWindowTest, FolderButtonInsideTheBoxChoosesAFolder) {
    Open();
    Type("editFolder", m_work.path());
    m_ui->folderAnswers = {QString(), m_work.path() + "/studies"};
    QAction* browse = W<QAction>("actionBrowseFolder");
    browse->trigger();
    EXPECT_EQ(Text("editFolder"), m_work.path());
    browse->trigger();
    EXPECT_EQ(Text("editFolder"), m_work.path() + "/studies");
    EXPECT_EQ(m_ui->folderStarts, (std::vector<QString>{m_work.path(), m_work.path()}));
}

TEST_F(MainWindowTest, AboutFromTheContextMenuAndF1) {
    CCirroliftDlg& dlg = Open();
    QAction* about = W<QAction>("actionAbout");
    EXPECT_EQ(about->text(), QStringLiteral("&About Cirrolift..."));
    EXPECT_TRUE(dlg.actions().contains(about));
    EXPECT_TRUE(dlg.actions().first()->isSeparator());
    about->trigger();
    dlg.activateWindow();
    QTest::keyClick(&dlg, Qt::Key_F1);
    EXPECT_EQ(m_ui->dialogs,
              (std::vector<QString>{QStringLiteral("CAboutDlg"), QStringLiteral("CAboutDlg")}));
}

TEST_F(MainWindowTest, TheLinkOpensTheServiceAddress) {
    SeedString("AccessURL", "http://127.0.0.1:9/");
    Open();
    QWidget* link = W("lnkStorage");
    link->grab();
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(m_ui->opened, std::vector<std::string>{"http://127.0.0.1:9/"});
}

}  // namespace
