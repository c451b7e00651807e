// The main window's start-up state, the control-state rule, the radio and browse handlers and
// the About box.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMimeData>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolButton>
#include <QUrl>

#include "MainWindowFixture.h"
#include "app/controls/NewLabel.h"

namespace {

// Drives the main window through its widgets and checks what it shows, enables, stores and hands
// to the clipboard, the choosers and the desktop. Most tests open the window, act on named
// controls and read them back; those about settings seed values before opening, or close the
// window and open another to see what was kept. Choosers and dialogs are answered through the
// shared m_ui, which also records the requests, so its answers have to be queued before the click
// that uses them. This list names the controls that are enabled for a vCD and disabled for an
// account.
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
    // The settings file has to be there already while the window is open; nothing in this test has
    // clicked Exit or saved a setting.
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(m_home->ConfigDir()) +
                                  "/Norvane/Cirrolift/Settings.conf"));
}

// Any one source box with any text, blanks included, enables Upload for a vCD.
TEST_F(MainWindowTest, TabOrderFollowsTheTemplate) {
    CCirroliftDlg& dlg = Open();
    const QStringList expected = {"editFolder",
                                  "btnBrowseFolder",
                                  "checkRecursive",
                                  "editExtension",
                                  "checkIgnoreNonDicom",
                                  "editFile",
                                  "btnBrowseFile",
                                  "editDicomDir",
                                  "btnBrowseDicomDir",
                                  "radioVcd",
                                  "radioAccount",
                                  "editExpire",
                                  "btnLogin",
                                  "listUpload",
                                  "editAccessCode",
                                  "btnCopyAccessCode",
                                  "btnUpload",
                                  "btnSettings",
                                  "btnExit"};
    QStringList chain;
    QWidget* widget = W("editFolder");
    // The focus chain is a ring, so the walk ends when it is back at the first box or reaches the
    // window itself. The body runs before the test so that the starting box is recorded too.
    // Widgets not named in the expected list, such as labels, are passed over, which leaves only
    // the relative order of the listed ones to compare.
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
            // End puts the caret behind the text, so that one Backspace per character empties the
            // box: one for "x", three for the blanks. Upload must go off again through the same
            // key events a person would cause.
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
    // Puts a code in the box directly, as the box takes no typing. It is there so that the empty
    // text expected below proves that choosing the account cleared it.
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
    // The held code and the box's text are separate copies. Choosing the account leaves the held
    // one alone, while choosing a vCD has to empty both, so both are checked after the second
    // click.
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
    // Exit hides the window but the object is still there, so it can be asked; the values below
    // are then read from the store and not from the window.
    EXPECT_FALSE(m_dlg->isVisible());
    // The account is stored as 1 and a vCD as 0.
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
    // Escape leaves the window just as Exit does. The box was emptied before, so the "dcm" seen
    // after the next opening comes from the fallback for an empty extension and not from text left
    // in the box.
    QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_dlg->isVisible());
    Open();
    EXPECT_EQ(Text("editExtension"), QStringLiteral("dcm"));
}

TEST_F(MainWindowTest, StorageTypeOutsideTheGroupChecksNeitherAndActsAsAccount) {
    // Neither number belongs to a radio button. With none checked, the window writes 0xFFFFFFFF on
    // closing, which is -1 as an unsigned 32-bit number, so a stored 5 comes back as 0xFFFFFFFF
    // and a stored 0xFFFFFFFF stays as it is.
    for (uint32_t stored : {5u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(stored);
        SeedNumber("StorageType", stored);
        Open();
        EXPECT_FALSE(W<QRadioButton>("radioVcd")->isChecked());
        EXPECT_FALSE(W<QRadioButton>("radioAccount")->isChecked());
        Type("editFile", QStringLiteral("a.dcm"));
        // A source is filled in, so only the missing login can keep Upload off: an unknown storage
        // type is handled as an account and not as a vCD.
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
    // Stored numbers are 0 for unchecked, 1 for checked and 2 for partial. Qt numbers the last two
    // the other way round (PartiallyChecked is 1, Checked is 2), so a plain cast between them
    // would swap the states. A number outside the three, such as 7, shows as unchecked.
    SeedNumber("Recursive", 7);
    SeedNumber("IgnoreNonDICOM", 2);
    Open();
    EXPECT_EQ(W<QCheckBox>("checkRecursive")->checkState(), Qt::Unchecked);
    EXPECT_EQ(W<QCheckBox>("checkIgnoreNonDicom")->checkState(), Qt::PartiallyChecked);
    Click("btnExit");
    // Exit writes what the box shows: the 7 has become 0, while the partial 2 survives the round
    // trip and is there again for the second window.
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
    // The answers are used in order, one for each Browse click, and the empty one in the middle
    // stands for Cancel.
    m_ui->fileAnswers = {file, QString(), m_work.path() + "/DICOMDIR"};
    Click("btnBrowseFile");
    EXPECT_EQ(Text("editFile"), file);
    EXPECT_TRUE(Enabled("btnUpload"));
    Click("btnBrowseFile");
    EXPECT_EQ(Text("editFile"), file);
    Click("btnBrowseDicomDir");
    EXPECT_EQ(Text("editDicomDir"), m_work.path() + "/DICOMDIR");

    // The cancelled chooser was recorded as well, so index 0 is the first file request and index 2
    // the one for the DICOMDIR.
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
    // The first answer is a cancel, which must leave the typed folder in the box; the second is a
    // choice, which replaces it.
    m_ui->folderAnswers = {QString(), m_work.path() + "/studies"};
    QAction* browse = W<QAction>("actionBrowseFolder");
    browse->trigger();
    EXPECT_EQ(Text("editFolder"), m_work.path());
    browse->trigger();
    EXPECT_EQ(Text("editFolder"), m_work.path() + "/studies");
    // The chooser starts at the folder the box holds when it opens. Both starts are therefore the
    // work folder: the cancel changed nothing, and the second start was taken before its answer
    // filled the box.
    EXPECT_EQ(m_ui->folderStarts, (std::vector<QString>{m_work.path(), m_work.path()}));

    // From the keyboard: Tab from the box reaches the button, Space opens the chooser.
    m_dlg->activateWindow();
    // Focus only takes effect in the active window, so without this wait the hasFocus() check
    // could fail for reasons that have nothing to do with the tab order.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.get()));
    W("editFolder")->setFocus();
    QTest::keyClick(W("editFolder"), Qt::Key_Tab);
    ASSERT_TRUE(W("btnBrowseFolder")->hasFocus());
    m_ui->folderAnswers = {m_work.path() + "/by-keyboard"};
    QTest::keyClick(W("btnBrowseFolder"), Qt::Key_Space);
    EXPECT_EQ(Text("editFolder"), m_work.path() + "/by-keyboard");
}

TEST_F(MainWindowTest, TheUploadListShowsWhenItHasTheFocus) {
    CCirroliftDlg& dlg = Open();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    QWidget* list = W("listUpload");
    // The reference picture is taken while another control has the focus, so that the focus is the
    // only thing that differs between the two pictures.
    W("editExpire")->setFocus();
    const QImage unfocused = Render(*list);
    // Reached from the keyboard, as the styles draw focus marks only after keyboard moves.
    QTest::keyClick(W("editExpire"), Qt::Key_Tab);
    ASSERT_TRUE(list->hasFocus());
    // Empty, the list has no current item whose focus mark the style would draw.
    EXPECT_NE(Render(*list), unfocused);
}

TEST_F(MainWindowTest, CopyButtonTakesTheAccessCode) {
    CCirroliftDlg& dlg = Open();
    auto* code = W<QLineEdit>("editAccessCode");
    auto* copy = W<QToolButton>("btnCopyAccessCode");
    EXPECT_TRUE(code->isReadOnly());
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Copy access code"));
    EXPECT_FALSE(copy->icon().isNull());
    EXPECT_FALSE(copy->isEnabled());  // no code yet

    // Setting the text from code must enable the button too, since in a read-only box no typing
    // would ever do it.
    code->setText(QStringLiteral("Q000000000042"));
    ASSERT_TRUE(copy->isEnabled());
    // Emptied first so that text left from elsewhere cannot make the comparison pass; the same is
    // done again before the keyboard copy.
    QGuiApplication::clipboard()->clear();
    Click("btnCopyAccessCode");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Q000000000042"));

    // The box is read-only, yet its text still copies the usual way.
    QGuiApplication::clipboard()->clear();
    dlg.activateWindow();
    code->setFocus();
    code->selectAll();
    QTest::keyClick(code, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Q000000000042"));
    // The whole text is still selected, so in an editable box this key would replace the code with
    // "x".
    QTest::keyClicks(code, QStringLiteral("x"));
    EXPECT_EQ(code->text(), QStringLiteral("Q000000000042"));

    // Neither an emptied box nor the account destination has a code to copy.
    Click("radioVcd");
    EXPECT_FALSE(copy->isEnabled());
    code->setText(QStringLiteral("Q000000000042"));
    Click("radioAccount");
    EXPECT_FALSE(copy->isEnabled());
}

// One dropped path and the single box it must fill; the other two boxes have to stay empty. The
// label becomes part of the test's name, where GoogleTest takes only letters, digits and
// underscores, and has to be unique among the rows.
struct DropCase {
    const char* label;
    const char* name;  // made under the work folder; a trailing "/" makes a folder
    const char* box;   // the box it fills
};

class MainWindowDropTest : public MainWindowTest, public ::testing::WithParamInterface<DropCase> {
protected:
    // Creates the path on disk, as a drop is sorted partly by whether it is a folder. A folder
    // comes back without its trailing "/", which is the form the box is expected to show. Files
    // are left empty, so no expected result can rest on their content.
    QString Make(const QString& name) const {
        const QString path = m_work.path() + "/" + name;
        if (name.endsWith('/')) {
            QDir().mkpath(path);
            return path.chopped(1);
        }
        // Names such as "cd/DICOMDIR" need their parent folder first, because QFile creates no
        // folders.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // EXPECT and not ASSERT, since the ASSERT macros return without a value and so do not
        // compile in a function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
};

TEST_P(MainWindowDropTest, FillsTheBoxOfItsKindWhereverItIsDropped) {
    const DropCase& c = GetParam();
    Open();
    const QString path = Make(QString::fromUtf8(c.name));
    // On the window itself, and on a box of another kind, whose own text drop would insert the
    // file's address at the caret.
    for (const char* target : {"groupSource", "editFile", "editExtension", "listUpload"}) {
        SCOPED_TRACE(target);
        for (const char* box : {"editFolder", "editFile", "editDicomDir"}) {
            // Emptied before each drop, or a path left by the previous target would pass for the
            // result of this one.
            W<QLineEdit>(box)->clear();
        }
        ASSERT_TRUE(DropOn(W(target), {path}));
        for (const char* box : {"editFolder", "editFile", "editDicomDir"}) {
            EXPECT_EQ(Text(box), std::string(box) == c.box ? path : QString()) << box;
        }
        EXPECT_TRUE(Enabled("btnUpload"));
    }
}

// The rows mark the borders between the kinds. A folder is a folder even when named DICOMDIR; a
// file named DICOMDIR in upper, lower or mixed case goes to its own box; and the whole name has to
// match, so "DICOMDIR.bak" is an ordinary file.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MainWindowDropTest,
    ::testing::Values(DropCase{"Folder", "studies/", "editFolder"},
                      DropCase{"FolderNamedDicomDir", "DICOMDIR/", "editFolder"},
                      DropCase{"DicomDir", "cd/DICOMDIR", "editDicomDir"},
                      DropCase{"DicomDirLowerCase", "cd/dicomdir", "editDicomDir"},
                      DropCase{"DicomDirMixedCase", "cd/DicomDir", "editDicomDir"},
                      DropCase{"DicomFile", "scan.dcm", "editFile"},
                      DropCase{"NameStartingWithDicomDir", "cd/DICOMDIR.bak", "editFile"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MainWindowDropTest, SeveralPathsFillTheirBoxesAndTextStaysText) {
    Open();
    const QString folder = Make("a/");
    const QString dicomDir = Make("DICOMDIR");
    const QString first = Make("first.dcm");
    const QString second = Make("second.dcm");
    // The kinds are mixed on purpose: each path is sorted by itself, and the second file finds its
    // box already taken by the first.
    ASSERT_TRUE(DropOn(m_dlg.get(), {first, folder, second, dicomDir}));
    EXPECT_EQ(Text("editFolder"), folder);
    EXPECT_EQ(Text("editFile"), first);  // only one fits: the first
    EXPECT_EQ(Text("editDicomDir"), dicomDir);

    // Plain text is not a path: the window leaves it to the box.
    QMimeData text;
    text.setText(QStringLiteral("dcm"));
    // The event goes straight to the window, so the answer is the window's own and not that of a
    // box under the pointer.
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_dlg.get(), &enter);
    EXPECT_FALSE(enter.isAccepted());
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
    // One entry comes from triggering the action and one from F1, so both ways must open the same
    // dialog, exactly once each.
    EXPECT_EQ(m_ui->dialogs,
              (std::vector<QString>{QStringLiteral("CAboutDlg"), QStringLiteral("CAboutDlg")}));
}

TEST_F(MainWindowTest, TheLinkOpensTheServiceAddress) {
    SeedString("AccessURL", "http://127.0.0.1:9/");
    Open();
    QWidget* link = W("lnkStorage");
    // Paints the label before the click near its top left corner, so the click does not depend on
    // the window having been drawn on screen.
    link->grab();
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(3, 3));
    // The address is opened exactly as it was stored, with its trailing slash.
    EXPECT_EQ(m_ui->opened, std::vector<std::string>{"http://127.0.0.1:9/"});
}

}  // namespace
