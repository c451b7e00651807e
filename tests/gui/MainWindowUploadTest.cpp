// Uploads from the main window: every refusal, a full vCD run against the real local service,
// an account run after a login, and a run whose service goes away.
#include <QCheckBox>
#include <QListWidget>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolButton>

#include "UploadFixture.h"
#include "testkit/RawHttpServer.h"

#include <sys/stat.h>

#include <QFileInfo>
#include <cerrno>
#include <cstring>

namespace {

using Reply = RawHttpServer::Reply;

const std::string kCloseQuestion = "An upload is running. Cancel it and close the window?";
const std::string kAllSentVcd =
    "Files are uploaded to Cloud Storage.\n\nDo not forget to copy and save Access Code.";

class MainWindowUploadTest : public ServedWindowTest {
protected:
    QListWidget* List() const { return W<QListWidget>("listUpload"); }
    bool Finished() const { return Enabled("btnExit"); }
    // The list's line that starts with the path, or null.
    QListWidgetItem* Line(const QString& path) const {
        for (int i = 0; i < List()->count(); ++i) {
            if (List()->item(i)->text().startsWith(path)) {
                return List()->item(i);
            }
        }
        return nullptr;
    }
    QString MakeFile(const QString& relative, const QByteArray& bytes = "x") const {
        const QString path = m_work.path() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // A link at `at` behind more links in a row than the system follows, to a folder holding a
    // file: the scan cannot enter it, whoever runs the test.
    void MakeUnreachableFolder(const QString& at, const QString& chainName) const {
        QString next =
            QDir(MakeFile(chainName + "/behind/IM9.dcm")).absolutePath().section('/', 0, -2);
        for (int i = 0; i < 45; ++i) {
            const QString link = m_work.path() + "/" + chainName + QString::number(i);
            ASSERT_TRUE(QFile::link(next, link));
            next = link;
        }
        ASSERT_TRUE(QFile::link(next, at));
    }
};

// A scripted service that hands out an address and a code and takes every file except those
// whose upload body names `stalled`: those it takes and never answers.
class StallingService {
public:
    explicit StallingService(const std::string& stalled) {
        server.SetAnswer("/php/getRealAddress.php", Reply::Text(200, server.BaseUrl()));
        server.SetAnswer("/php/createAccessCode.php", Reply::Text(200, "Q123456789012"));
        server.SetAnswer("/php/uploadC.php", Reply::Fault(RawHttpServer::Action::Stall), stalled);
    }
    RawHttpServer server;
};

// A refusal leaves the list and the code of the previous run exactly as they are; a command
// that gets as far as gathering files empties both before any box of its own, so that box never
// stands beside the previous run's list or code.
TEST_F(MainWindowUploadTest, RefusalsTellTheUserAndStartNothing) {
    struct Case {
        const char* name;
        bool account;
        const char* file;
        const char* folder;
        const char* dicomDir;
        std::string message;  // the box's text, or the start of the question's
        std::string status;
        bool cleared;  // the list and the code were gone by the box
    };
    const QString empty = m_work.path() + "/empty";
    QDir().mkpath(empty);
    // With the summary turned off, a file that is no DICOMDIR still brings the DICOMDIR's
    // confirmation, naming nobody.
    const QString notDicomDir = m_work.path() + "/not-a-dicomdir";
    QFile(notDicomDir).open(QIODevice::WriteOnly);
    const Case cases[] = {
        {"no source", false, "", "", "", "Specify either source folder or file",
         "Specify either source folder or file", false},
        {"account without login", true, "a.dcm", "", "", "You have to login to Halcyra first",
         "You have to login to Halcyra first", false},
        {"no files found", false, "", "EMPTY", "", "No files found", "No files found", true},
        {"patients declined", false, "", "", "NOT-A-DICOMDIR",
         "Following patient(s) found:", "Starting...", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeedNumber(kValueShowSummary, *c.dicomDir ? 0 : 1);
        CCirroliftDlg& dlg = Open();
        if (c.account) {
            Click("radioAccount");
        }
        Type("editFile", QString::fromUtf8(c.file));
        Type("editFolder", QString::fromUtf8(c.folder) == "EMPTY" ? empty : QString());
        Type("editDicomDir", *c.dicomDir ? notDicomDir : QString());
        List()->addItem(QStringLiteral("left from before"));
        W<QLineEdit>("editAccessCode")->setText(QStringLiteral("Q000000000001"));

        std::vector<std::string> shown;
        std::vector<bool> clearedByThen;
        auto look = [&](const std::string& text) {
            shown.push_back(text);
            clearedByThen.push_back(List()->count() == 0 && Text("editAccessCode").isEmpty());
        };
        Seams().message = [&](QWidget*, const std::string& text) { look(text); };
        Seams().confirm = [&](QWidget*, const std::string& text) {
            look(text);
            return false;
        };
        dlg.OnUpload();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].substr(0, c.message.size()), c.message);
        EXPECT_EQ(clearedByThen[0], c.cleared);
        EXPECT_EQ(Text("lblStatus").toStdString(), c.status);
        EXPECT_FALSE(dlg.IsUploadRunning());
        EXPECT_TRUE(Enabled("btnExit"));
        EXPECT_EQ(List()->count(), c.cleared ? 0 : 1);
        EXPECT_EQ(Text("editAccessCode"), c.cleared ? QString() : QStringLiteral("Q000000000001"));
        m_dlg.reset();
    }
}

TEST_F(MainWindowUploadTest, FullVcdUploadShowsProgressTheCodeAndTheReminder) {
    ServiceProcess& service = StartService();
    ASSERT_TRUE(service.Running()) << service.Error();
    SeedString("AccessURL", service.BaseUrl());
    const QString folder = MakeDicomFolder(m_work.path(), "study", 3);
    CCirroliftDlg& dlg = Open();
    StatusRecorder status(W<CNewLabel>("lblStatus"));
    Type("editFolder", folder);
    Type("editFile", folder + "/IM1.dcm");

    // At the final box the run's last state is on screen.
    int barAtEnd = -1;
    Seams().message = [&](QWidget*, const std::string& text) {
        m_ui->messages.push_back(text);
        barAtEnd = W<QProgressBar>("progress")->value();
        // Edits made while the files went out are undone when the run completes.
        W<QLineEdit>("editFile")->setText(QStringLiteral("edited during the run"));
        W<QLineEdit>("editExtension")->setText(QStringLiteral("xyz"));
    };
    Click("btnUpload");
    EXPECT_FALSE(Enabled("btnUpload"));
    EXPECT_FALSE(Enabled("btnExit"));
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }));

    EXPECT_EQ(m_ui->messages, std::vector<std::string>{kAllSentVcd});
    // The count of the scan shows between two "Starting..." for as long as it takes, which is
    // no matter here.
    std::vector<std::string> shown;
    for (const std::string& text : status.texts) {
        if (text.rfind("Scanning... ", 0) != 0 && (shown.empty() || shown.back() != text)) {
            shown.push_back(text);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Starting...", "Sending 1 of 4", "Sending 2 of 4",
                                               "Sending 3 of 4", "Sending 4 of 4", "Sent 4 of 4"}));
    const QProgressBar* bar = W<QProgressBar>("progress");
    EXPECT_EQ(barAtEnd, bar->maximum());
    ASSERT_EQ(List()->count(), 4);
    EXPECT_EQ(List()->item(0)->text(), folder + "/IM1.dcm");
    EXPECT_EQ(List()->item(1)->text(), folder + "/IM1.dcm");
    EXPECT_EQ(List()->item(3)->text(), folder + "/IM3.dcm");
    EXPECT_EQ(Text("editFile"), folder + "/IM1.dcm");
    EXPECT_EQ(Text("editExtension"), QStringLiteral("dcm"));
    const std::string code = dlg.m_csUploadStrings.GetAccessCode();
    EXPECT_FALSE(code.empty());
    EXPECT_EQ(Text("editAccessCode").toStdString(), code);
    EXPECT_TRUE(Enabled("btnUpload"));

    // The next vCD gets a code of its own.
    Click("btnUpload");
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
    EXPECT_NE(dlg.m_csUploadStrings.GetAccessCode(), code);
    EXPECT_EQ(Text("editAccessCode").toStdString(), dlg.m_csUploadStrings.GetAccessCode());
}

TEST_F(MainWindowUploadTest, AccountUploadAfterLoginReusesTheAccountsCode) {
    ServiceProcess& service = StartService({{"alice", "secret"}});
    ASSERT_TRUE(service.Running()) << service.Error();
    SeedString("AccessURL", service.BaseUrl());
    const QString folder = MakeDicomFolder(m_work.path(), "study", 2);
    CCirroliftDlg& dlg = Open();
    Click("radioAccount");
    Type("editFolder", folder);
    EXPECT_FALSE(Enabled("btnUpload"));
    m_ui->dialogScripts.push_back([](QDialog& d) {
        return DriveDialog(d, [](QDialog& login) {
            login.findChild<QLineEdit*>(QStringLiteral("editUserName"))->setText("alice");
            login.findChild<QLineEdit*>(QStringLiteral("editPassword"))->setText("secret");
            QTest::keyClick(&login, Qt::Key_Return);
        });
    });
    Click("btnLogin");
    ASSERT_TRUE(dlg.m_login.IsLoggedIn());
    const std::string accountCode = dlg.m_login.AccountAccessCode();
    EXPECT_FALSE(accountCode.empty());
    ASSERT_TRUE(Enabled("btnUpload"));

    for (int run = 0; run < 2; ++run) {
        m_ui->messages.clear();
        Click("btnUpload");
        ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
        EXPECT_EQ(m_ui->messages, std::vector<std::string>{"Files are uploaded to Cloud Storage."});
        EXPECT_EQ(Text("lblStatus"), QStringLiteral("Sent 2 of 2"));
        EXPECT_EQ(Text("editAccessCode"), QString());
        EXPECT_EQ(dlg.m_csUploadStrings.GetAccessCode(), accountCode);
    }
}

// Settings answered with OK after the HTTP/2 box was set so.
ScriptedUi::DialogScript SettingsWithHttp2(bool on) {
    return [on](QDialog& d) {
        return DriveDialog(d, [on](QDialog& settings) {
            settings.findChild<QCheckBox*>(QStringLiteral("checkHttp2"))->setChecked(on);
            QTest::keyClick(&settings, Qt::Key_Return);
        });
    };
}

// While the worker waits on a service that never answers: a second Upload is refused, Exit,
// Esc and the close box leave the window open, and the HTTP/2 setting changed in Settings is
// stored but reaches the session only once the run has ended. Then the service goes away and
// the run fails.
TEST_F(MainWindowUploadTest, RunningUploadKeepsTheWindowOpenUntilItEnds) {
    RawHttpServer silent([](const RawHttpServer::Request&) {
        return RawHttpServer::Reply::Fault(RawHttpServer::Action::Stall);
    });
    SeedString("AccessURL", silent.BaseUrl());
    SeedNumber(kValueHttp2, 0);
    CCirroliftDlg& dlg = Open();
    EXPECT_FALSE(m_session.Options().http2) << "the stored setting, before any request";
    Type("editFile", m_work.path() + "/a.dcm");
    Click("btnUpload");
    ASSERT_TRUE(dlg.IsUploadRunning());
    EXPECT_FALSE(Enabled("btnExit"));

    // Typing brings Upload back, but a second run is refused and leaves the run's list and
    // code alone.
    Type("editDicomDir", QStringLiteral("x"));
    EXPECT_TRUE(Enabled("btnUpload"));
    W<QLineEdit>("editAccessCode")->setText(QStringLiteral("Q000000000001"));
    Click("btnUpload");
    EXPECT_EQ(m_ui->messages,
              std::vector<std::string>{"Please wait till previous Virtual CD is uploaded"});
    EXPECT_EQ(Text("lblStatus"), QStringLiteral("Starting..."));
    EXPECT_EQ(List()->count(), 1);
    EXPECT_EQ(Text("editAccessCode"), QStringLiteral("Q000000000001"));

    // Each way of closing asks whether to cancel; No keeps the run and the window.
    m_ui->confirmAnswers = {false, false, false};
    QTest::keyClick(&dlg, Qt::Key_Escape);
    dlg.close();
    dlg.reject();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(m_ui->questions, std::vector<std::string>(3, kCloseQuestion));
    EXPECT_TRUE(dlg.IsUploadRunning());

    m_ui->dialogScripts.push_back(SettingsWithHttp2(true));
    Click("btnSettings");
    EXPECT_EQ(StoredNumber(kValueHttp2), 1u);
    EXPECT_FALSE(m_session.Options().http2) << "the run goes on as it began";

    Type("editFile", QStringLiteral("changed during the run"));
    // A drop then does what typing does.
    const QString dropped = m_work.path() + "/dropped";
    QDir().mkpath(dropped);
    ASSERT_TRUE(DropOn(&dlg, {dropped}));
    EXPECT_EQ(Text("editFolder"), dropped);
    EXPECT_TRUE(Enabled("btnUpload"));
    silent.Stop();
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }, 60000));
    EXPECT_EQ(m_ui->messages.back(), "Failed to connect to the Norvane Cloud");
    EXPECT_EQ(Text("lblStatus"), QStringLiteral("Error"));
    // A failed run leaves the user's edits alone.
    EXPECT_EQ(Text("editFile"), QStringLiteral("changed during the run"));
    EXPECT_FALSE(dlg.IsUploadRunning());
    EXPECT_TRUE(m_session.Options().http2);
    // Between runs, a change reaches the session at once.
    m_ui->dialogScripts.push_back(SettingsWithHttp2(false));
    Click("btnSettings");
    EXPECT_EQ(StoredNumber(kValueHttp2), 0u);
    EXPECT_FALSE(m_session.Options().http2);
    Click("btnExit");
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(MainWindowUploadTest, CancelStopsTheRunAndSaysSo) {
    // Takes the request and never answers: only a cancel ends it before the idle limit.
    RawHttpServer silent([](const RawHttpServer::Request&) {
        return RawHttpServer::Reply::Fault(RawHttpServer::Action::Stall);
    });
    SeedString("AccessURL", silent.BaseUrl());
    CCirroliftDlg& dlg = Open();
    EXPECT_FALSE(Enabled("btnCancelUpload"));
    Type("editFile", m_work.path() + "/a.dcm");
    Click("btnUpload");
    ASSERT_TRUE(dlg.IsUploadRunning());
    EXPECT_TRUE(Enabled("btnCancelUpload"));

    Click("btnCancelUpload");
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }, 60000));
    EXPECT_EQ(m_ui->messages.back(),
              "Failed to submit some files.\n1 of 1 files were not sent."
              "\n\nDo not forget to copy and save Access Code.\n\nThe upload was cancelled.");
    EXPECT_EQ(Text("lblStatus"), QStringLiteral("Sent 0 of 1"));
    const QProgressBar* bar = W<QProgressBar>("progress");
    EXPECT_EQ(bar->value(), bar->minimum()) << "no file went: the bar is empty";
    EXPECT_FALSE(Enabled("btnCancelUpload"));
    EXPECT_FALSE(dlg.IsUploadRunning());
}

// Every file the cancelled run did not send is marked with the reason, the one cut off in
// flight and those it never reached alike; the end counts them and never says all went.
TEST_F(MainWindowUploadTest, ACancelledRunMarksEveryFileThatDidNotGo) {
    StallingService service("B.dcm");
    SeedString(kValueAccessURL, service.server.BaseUrl());
    // One file at a time, so that B is the file under way when the run is cancelled.
    SeedString(kValueTransferMode, TransferSettings::ModeName(TransferMode::Fixed));
    SeedNumber(kValueParallel, 1);
    QStringList files;
    for (const char* name : {"A.dcm", "B.dcm", "C.dcm", "D.dcm"}) {
        files << MakeFile(QStringLiteral("study/") + name);
    }
    Open();
    Type("editFolder", m_work.path() + "/study");
    Click("btnUpload");
    ASSERT_TRUE(WaitUntil([&] { return Text("lblStatus") == QStringLiteral("Sending 2 of 4"); }));
    // The line under the bar names the file under way and the bytes of the whole run.
    ASSERT_TRUE(WaitUntil([&] { return Text("lblProgressDetail").startsWith("B.dcm  "); }));
    EXPECT_TRUE(Text("lblProgressDetail").contains(QStringLiteral(" of 4 B")));
    Click("btnCancelUpload");
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }, 60000));

    EXPECT_EQ(m_ui->messages.back(),
              "Failed to submit some files.\n3 of 4 files were not sent.\n\nDo not forget to copy "
              "and save Access Code.\n\nThe upload was cancelled.");
    EXPECT_EQ(Text("lblStatus"), QStringLiteral("Sent 1 of 4"));
    // The bar ends at the share of the files that went.
    const QProgressBar* bar = W<QProgressBar>("progress");
    EXPECT_EQ(bar->value() - bar->minimum(), (bar->maximum() - bar->minimum()) / 4);
    ASSERT_EQ(List()->count(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const bool sent = i == 0;
        EXPECT_EQ(List()->item(i)->text(),
                  files[i] + (sent ? QString()
                                   : QStringLiteral("  (not sent: the upload was cancelled)")));
        EXPECT_EQ(List()->item(i)->foreground().color() == Qt::red, !sent);
    }
}

// A run that sent every file it had is still not complete when the scan could not read a
// folder: the end box says so and never gives the success text.
TEST_F(MainWindowUploadTest, AFolderTheScanCouldNotReadIsNeverCalledComplete) {
    const struct {
        const char* label;
        bool unreadable;
        std::string message;
    } cases[] = {
        {"every path read", false, kAllSentVcd},
        {"a folder not read", true,
         "Failed to submit some files.\n1 folders or files could not be read.\n\nDo not forget "
         "to copy and save Access Code."},
    };
    RawHttpServer server;
    server.SetAnswer("/php/getRealAddress.php", Reply::Text(200, server.BaseUrl()));
    server.SetAnswer("/php/createAccessCode.php", Reply::Text(200, "Q123456789012"));
    SeedString(kValueAccessURL, server.BaseUrl());
    SeedNumber(kValueRecursive, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString folder = m_work.path() + "/" + c.label;
        MakeFile(QString::fromUtf8(c.label) + "/A.dcm");
        if (c.unreadable) {
            MakeUnreachableFolder(folder + "/far", QStringLiteral("chain"));
        }
        m_ui->messages.clear();
        Open();
        Type("editFolder", folder);
        Click("btnUpload");
        ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
        EXPECT_EQ(m_ui->messages, std::vector<std::string>{c.message});
        EXPECT_EQ(Text("lblStatus"), QStringLiteral("Sent 1 of 1"));
        EXPECT_EQ(List()->count(), c.unreadable ? 2 : 1);
        m_dlg.reset();
    }
}

// Upload pressed again while a run goes on is refused and changes nothing of that run: at its
// end the list still names the folder its scan could not read, and the controls come back to
// the values of the Upload that started it.
TEST_F(MainWindowUploadTest, ARefusedUploadLeavesTheRunningJobAlone) {
    StallingService service("A.dcm");
    SeedString(kValueAccessURL, service.server.BaseUrl());
    SeedNumber(kValueRecursive, 1);
    const QString folder = m_work.path() + "/study";
    MakeFile("study/A.dcm");
    MakeUnreachableFolder(folder + "/far", QStringLiteral("chain"));
    Open();
    Type("editFolder", folder);
    Click("btnUpload");
    ASSERT_TRUE(WaitUntil([&] { return Text("lblStatus") == QStringLiteral("Sending 1 of 1"); }));

    Type("editFile", QStringLiteral("typed during the run"));
    Click("btnUpload");
    EXPECT_EQ(m_ui->messages,
              std::vector<std::string>{"Please wait till previous Virtual CD is uploaded"});
    EXPECT_EQ(Text("lblStatus"), QStringLiteral("Sending 1 of 1"));
    Click("btnCancelUpload");
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }));

    EXPECT_NE(m_ui->messages.back().find("1 folders or files could not be read."),
              std::string::npos)
        << m_ui->messages.back();
    ASSERT_NE(Line(folder + "/far"), nullptr);
    EXPECT_EQ(Text("editFile"), QString());
}

// An address changed in Settings while a run goes on leaves the run with its service; once the
// run has ended the window follows the new address. The same service spelled with a trailing
// "/" is no change at all.
TEST_F(MainWindowUploadTest, AnAddressChangedDuringARunTakesEffectWhenItEnds) {
    const struct {
        const char* label;
        bool sameService;
    } cases[] = {
        {"another service", false},
        {"the same service with a trailing slash", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        StallingService service("A.dcm");
        const std::string base = service.server.BaseUrl();
        SeedString(kValueAccessURL, base);
        MakeFile("during/A.dcm");
        CCirroliftDlg& dlg = Open();
        Type("editFolder", m_work.path() + "/during");
        Click("btnUpload");
        ASSERT_TRUE(
            WaitUntil([&] { return Text("lblStatus") == QStringLiteral("Sending 1 of 1"); }));

        const QString address =
            QString::fromStdString(c.sameService ? base + "/" : "http://127.0.0.1:9/other");
        m_ui->dialogScripts.push_back(SettingsWithAddress(address));
        Click("btnSettings");
        EXPECT_EQ(dlg.m_strAccessURL, address.toStdString());
        EXPECT_EQ(dlg.m_csUploadStrings.GetRealAddress(), base) << "the run keeps its service";

        Click("btnCancelUpload");
        ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
        EXPECT_EQ(dlg.m_csUploadStrings.GetRealAddress(), c.sameService ? base : std::string());
        // The code of the run just ended stays on screen to be copied.
        EXPECT_EQ(Text("editAccessCode"), QStringLiteral("Q123456789012"));
        m_dlg.reset();
    }
}

// Yes to the question cancels the run; the window goes once the run has ended, unless a vCD now
// holds files, whose access code would go with it.
TEST_F(MainWindowUploadTest, ClosingDuringARunCancelsItOnYes) {
    for (const bool firstFileSent : {false, true}) {
        SCOPED_TRACE(firstFileSent);
        StallingService service(firstFileSent ? "B.dcm" : "A.dcm");
        SeedString("AccessURL", service.server.BaseUrl());
        MakeFile("close/A.dcm");
        MakeFile("close/B.dcm");
        CCirroliftDlg& dlg = Open();
        Type("editFolder", m_work.path() + "/close");
        m_ui->confirmAnswers = {true};
        m_ui->questions.clear();
        m_ui->messages.clear();
        Click("btnUpload");
        ASSERT_TRUE(WaitUntil([&] {
            return Text("lblStatus") == QStringLiteral("Sending 2 of 2") || !firstFileSent;
        }));
        dlg.close();
        EXPECT_EQ(m_ui->questions, std::vector<std::string>{kCloseQuestion});
        ASSERT_TRUE(WaitUntil([&] { return !dlg.IsUploadRunning(); }));
        ASSERT_EQ(m_ui->messages.size(), 1u);
        EXPECT_NE(m_ui->messages[0].find("The upload was cancelled."), std::string::npos);
        EXPECT_EQ(dlg.isVisible(), firstFileSent);
        if (firstFileSent) {
            EXPECT_EQ(Text("lblStatus"), QStringLiteral("Sent 1 of 2"));
            EXPECT_EQ(Text("editAccessCode"), QStringLiteral("Q123456789012"));
        }
        m_dlg.reset();
    }
}

// The run goes on while the question is up. When it ends before the answer, its own final box
// has told the user how it went: the window stays, now and after the next run.
TEST_F(MainWindowUploadTest, ARunThatEndsWhileTheQuestionIsUpKeepsTheWindow) {
    StallingService service("no file is stalled");
    SeedString("AccessURL", service.server.BaseUrl());
    MakeFile("quick/A.dcm");
    CCirroliftDlg& dlg = Open();
    Type("editFolder", m_work.path() + "/quick");
    Seams().confirm = [&](QWidget*, const std::string& text) {
        m_ui->questions.push_back(text);
        return WaitUntil([&] { return !dlg.IsUploadRunning(); });
    };
    Click("btnUpload");
    dlg.close();
    EXPECT_EQ(m_ui->questions, std::vector<std::string>{kCloseQuestion});
    EXPECT_TRUE(dlg.isVisible());
    // A run that sends nothing would close a window still waiting to close.
    Type("editFolder", QString());
    Type("editFile", m_work.path() + "/missing.dcm");
    Click("btnUpload");
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(m_ui->messages.size(), 2u);
    EXPECT_EQ(Text("lblStatus"), QStringLiteral("Sent 0 of 1"));
}

// After a run, the list says which files did not go and why, and names the folder the scan
// could not enter, all in red.
TEST_F(MainWindowUploadTest, FailedFilesAndSkippedFoldersAreMarkedInTheList) {
    RawHttpServer server;
    server.SetAnswer("/php/getRealAddress.php", Reply::Text(200, server.BaseUrl()));
    server.SetAnswer("/php/createAccessCode.php", Reply::Text(200, "Q123456789012"));
    server.SetAnswer("/php/uploadC.php", Reply::Text(500, "no"), "B.dcm");
    SeedString("AccessURL", server.BaseUrl());
    SeedNumber("Retries", 0);
    SeedNumber("Recursive", 1);
    const QString folder = m_work.path() + "/study";
    const QString sent = MakeFile("study/A.dcm");
    const QString refused = MakeFile("study/B.dcm");
    const QString pipe = folder + "/C.dcm";
    ASSERT_EQ(::mkfifo(pipe.toLocal8Bit().constData(), 0600), 0);
    const QString far = folder + "/far";
    MakeUnreachableFolder(far, QStringLiteral("chain"));

    Open();
    Type("editFolder", folder);
    Click("btnUpload");
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }));

    EXPECT_EQ(m_ui->messages.back(),
              "Failed to submit some files.\n2 of 3 files were not sent.\n1 folders or files could "
              "not be read.\n\nDo not forget to copy and save Access Code.");
    EXPECT_EQ(Text("lblStatus"), QStringLiteral("Sent 1 of 3"));
    const struct {
        QString path;
        QString note;  // empty for a file that went
    } expected[] = {
        {sent, QString()},
        {refused,
         QStringLiteral("  (failed: upload request failed: the service answered HTTP 500)")},
        {pipe,
         QStringLiteral("  (failed: upload request failed: Not a regular file (a named pipe) \"") +
             pipe + "\")"},
        {far, QStringLiteral("  (skipped: ") + QString::fromUtf8(std::strerror(ELOOP)) + ")"},
    };
    EXPECT_EQ(List()->count(), 4);
    for (const auto& line : expected) {
        SCOPED_TRACE(line.path.toStdString());
        QListWidgetItem* item = Line(line.path);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), line.path + line.note);
        EXPECT_EQ(item->foreground().color() == Qt::red, !line.note.isEmpty());
    }
}

struct SetupFault {
    const char* label;
    int addressStatus;
    std::string realAddress;  // the answer; empty for the server's own address
    std::string accessCode;
    std::string message;  // the window's own fixed text
    std::string code;     // the access code box, escaped
    std::string cause;    // the status line's tooltip, as it reads
};

// A run that fails before its files keeps the window's fixed texts in the box; the cause goes
// into the status line's tooltip, and what the service sent shows escaped and never as markup.
TEST_F(MainWindowUploadTest, ASetupFailureKeepsItsTextAndTellsTheCauseInTheTooltip) {
    RawHttpServer hostile;
    const std::string here = hostile.BaseUrl().substr(7);
    const std::vector<SetupFault> faults = {
        {"short access code with escapes", 200, "", "Q1\x1b[2J",
         "Failed to get access code from the Norvane Cloud", "Q1\\x1b[2J",
         "the access code the service gave is empty or shorter than 8 characters"},
        {"real address with markup", 200, "<b>\x1b]0;x\x07</b>", "Q123456789012",
         "Failed to get access code from the Norvane Cloud", "",
         "the real address the service gave is not an http or https address: "
         "\"<b>\\x1b]0;x\\x07</b>\""},
        {"502 for the address", 502, "Bad Gateway", "", "Failed to connect to the Norvane Cloud",
         "", "the service answered HTTP 502 (" + here + ")"},
    };
    SeedString("AccessURL", hostile.BaseUrl());
    SeedNumber("Retries", 0);
    CCirroliftDlg& dlg = Open();
    Type("editFile", m_work.path() + "/a.dcm");
    for (const SetupFault& f : faults) {
        dlg.m_csUploadStrings.SetRealAddress(std::string());
        hostile.SetAnswer("/php/getRealAddress.php",
                          Reply::Text(f.addressStatus,
                                      f.realAddress.empty() ? hostile.BaseUrl() : f.realAddress));
        hostile.SetAnswer("/php/createAccessCode.php", Reply::Text(200, f.accessCode));
        m_ui->messages.clear();
        Click("btnUpload");
        ASSERT_TRUE(WaitUntil([&] { return Finished(); })) << f.label;
        EXPECT_EQ(m_ui->messages, std::vector<std::string>{f.message}) << f.label;
        EXPECT_EQ(Text("lblStatus"), QStringLiteral("Error")) << f.label;
        EXPECT_EQ(Text("editAccessCode").toStdString(), f.code) << f.label;
        EXPECT_EQ(ShownToolTip("lblStatus"), f.cause) << f.label;
    }
}

}  // namespace

namespace {

// The days typed into the expiry box go with every file's registration; the arrows step within
// 1 to 99, and a number outside them stops the upload with the rule.
TEST_F(MainWindowUploadTest, TheExpiryReachesTheRegistration) {
    RawHttpServer server;
    server.SetAnswer("/php/getRealAddress.php", Reply::Text(200, server.BaseUrl()));
    server.SetAnswer("/php/createAccessCode.php", Reply::Text(200, "Q123456789012"));
    SeedString("AccessURL", server.BaseUrl());
    const QString file = MakeFile("study/A.dcm");
    CCirroliftDlg& dlg = Open();
    Type("editFile", file);

    Type("editExpire", QStringLiteral("0"));
    Click("btnUpload");
    EXPECT_EQ(m_ui->messages, std::vector<std::string>{"Enter 1 to 99 days, or leave it empty."});
    EXPECT_FALSE(dlg.IsUploadRunning());
    EXPECT_TRUE(server.Requests().empty());

    Type("editExpire", QStringLiteral("150"));
    EXPECT_EQ(Text("editExpire"), QStringLiteral("15"));  // two digits at most
    W<QLineEdit>("editExpire")->clear();
    QWidget* arrows = W<QWidget>("spinExpire");
    const auto press = [&](const char* button) {
        QTest::mouseClick(arrows->findChild<QAbstractButton*>(QLatin1String(button)),
                          Qt::LeftButton);
    };
    press("downButton");
    EXPECT_EQ(Text("editExpire"), QStringLiteral("1"));
    W<QLineEdit>("editExpire")->setText(QStringLiteral("99"));
    press("upButton");
    EXPECT_EQ(Text("editExpire"), QStringLiteral("99"));
    W<QLineEdit>("editExpire")->setText(QStringLiteral("6"));
    press("upButton");
    EXPECT_EQ(Text("editExpire"), QStringLiteral("7"));

    m_ui->messages.clear();
    Click("btnUpload");
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }));
    bool registered = false;
    for (const RawHttpServer::Request& request : server.Requests()) {
        if (request.Path() == "/php/addFileSL.php") {
            registered = true;
            EXPECT_NE(request.body.find("nExpire=7"), std::string::npos) << request.body;
        }
    }
    EXPECT_TRUE(registered);
}

}  // namespace
