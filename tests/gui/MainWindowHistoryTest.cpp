// The window's history: the History dialog over a real store, a run cut short by the real
// service and completed from the dialog, the history's settings, and the question before an
// access code kept nowhere leaves the screen.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "UploadFixture.h"
#include "app/dialogs/MessageBox.h"
#include "history/HistoryStore.h"
#include "support/DataFolder.h"
#include "testkit/TempFolder.h"

namespace {

// Opens the main window on seeded settings, uploads small studies to a local service process, and
// checks the outcome on the screen, in the service's own file list and in the history store on
// disk. The helpers share the fixture's window, service and scripted UI. Dialog scripts and
// confirm answers have to be queued before the click that uses them, and settings are seeded
// before the window opens. The parameterised guard tests reuse the same upload helper to get an
// access code on screen, then try each way of leaving it.
const std::string kCloseQuestionStart = "The access code ";

class MainWindowHistoryTest : public ServedWindowTest {
protected:
    // Exit is disabled while an upload runs, so its return marks the end of the run. It is also
    // enabled before a run, so this means something only after Upload or Send Missing was clicked.
    bool Finished() const { return Enabled("btnExit"); }

    // A vCD run of `count` files from the window, one at a time and without second tries.
    std::string RunVcd(int count) {
        // One transfer at a time keeps the files in order, and no retries means a failed file
        // stays failed. The cut-short test needs both to know which file is missing.
        SeedString("TransferMode", "fixed");
        SeedNumber("Transfers", 1);
        SeedNumber("Retries", 0);
        const QString folder = MakeDicomFolder(m_work.path(), "study", count);
        Open();
        Type("editFolder", folder);
        Click("btnUpload");
        EXPECT_TRUE(WaitUntil([&] { return Finished(); }));
        // Empty if the run gave no code, so callers assert on it before going on.
        return Text("editAccessCode").toStdString();
    }

    // Opens the store afresh from the data folder, so it sees what was written there and not what
    // the window holds. After a failed open or list it still returns, normally with an empty list,
    // and the caller's size check fails too.
    static std::vector<HistoryEntry> Entries() {
        CHistoryStore store;
        std::string error;
        std::vector<HistoryEntry> entries;
        EXPECT_TRUE(store.Open(UserDataFolder(), error)) << error;
        EXPECT_TRUE(store.List(entries, error)) << error;
        return entries;
    }

    // Asks the service's own program about its data folder, which shows what really arrived
    // whatever the window claims.
    std::vector<std::string> NamesOnService(const std::string& code) {
        const ProgramRun run = RunProgram(
            {ServiceProcess::BinaryPath(), "--data", m_service->DataDir(), "list", code, "--json"});
        std::vector<std::string> names;
        // Parsing without exceptions turns bad output into a value that is not an object. The list
        // then stays empty and the caller's comparison fails instead of the test throwing.
        const auto doc = nlohmann::json::parse(run.out, nullptr, false);
        if (doc.is_object()) {
            for (const auto& file : doc.at("files")) {
                // The service keeps the name the client sent: the path as listed.
                names.push_back(
                    std::filesystem::path(file.at("name").get<std::string>()).filename().string());
            }
        }
        // Sorted so that the expected lists do not depend on the order in which the service
        // reports files.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs the History dialog with `act` on it.
    void WithHistoryDialog(const std::function<void(QDialog&)>& act) {
        // The script keeps its own copy of `act`, because it runs only when the click below opens
        // the dialog. Callers read what `act` filled in right after this method returns.
        m_ui->dialogScripts.push_back([act](QDialog& dialog) { return DriveDialog(dialog, act); });
        Click("btnHistory");
    }
};

// The counterpart of W for a dialog: it searches the dialog passed in, not the main window. A
// missing widget is reported by name and null is returned.
template <typename T>
T* In(QDialog& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

TEST_F(MainWindowHistoryTest, ARunCutShortIsCompletedFromTheDialogUnderItsCode) {
    // The second upload fails. With three files sent singly and never retried, IM2 is lost while
    // IM1 and IM3 arrive.
    ServiceProcess& service = StartService({}, {"--fail-upload-nth", "2"});
    ASSERT_TRUE(service.Running()) << service.Error();
    SeedString("AccessURL", service.BaseUrl());
    const std::string code = RunVcd(3);
    ASSERT_FALSE(code.empty());
    EXPECT_EQ(NamesOnService(code), (std::vector<std::string>{"IM1.dcm", "IM3.dcm"}));

    // Drops the first run's messages, so that the count below covers the resend alone.
    m_ui->messages.clear();
    std::vector<QString> row;
    WithHistoryDialog([&](QDialog& dialog) {
        QTableWidget* table = In<QTableWidget>(dialog, "tableRuns");
        // A failed ASSERT here leaves only the lambda. The row then stays empty, and the
        // comparison after the dialog fails as well.
        ASSERT_EQ(table->rowCount(), 1);
        for (int column = 1; column < table->columnCount(); ++column) {
            row.push_back(table->item(0, column)->text());
        }
        // Copying the code from the list is one way to keep it.
        QTest::mouseClick(In<QPushButton>(dialog, "btnCopyCode"), Qt::LeftButton);
        QTest::mouseClick(In<QPushButton>(dialog, "btnSendMissing"), Qt::LeftButton);
    });
    // "completed" says that the run reached its end, not that each file arrived: here one of three
    // is still missing.
    EXPECT_EQ(row,
              (std::vector<QString>{"vCD", QString::fromStdString(code), "2 of 3", "completed"}));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), code);
    ASSERT_TRUE(WaitUntil([&] { return Finished(); }));

    EXPECT_EQ(m_ui->messages.size(), 1u);
    EXPECT_EQ(Text("editAccessCode").toStdString(), code);
    EXPECT_EQ(NamesOnService(code), (std::vector<std::string>{"IM1.dcm", "IM2.dcm", "IM3.dcm"}));
    const std::vector<HistoryEntry> entries = Entries();
    // The resend updates the existing entry instead of adding one: still a single run, now with 3
    // files sent where there were 2.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].record.Count(FileOutcome::Sent), 3u);
    // Kept in the history: closing asks nothing.
    m_ui->questions.clear();
    m_dlg->reject();
    EXPECT_TRUE(m_ui->questions.empty());
    EXPECT_FALSE(m_dlg->isVisible());
}

// A history that cannot be written costs the run nothing: the window says so once, and the code
// it could not keep is guarded as if the history were off.
TEST_F(MainWindowHistoryTest, AnUnwritableHistoryIsToldOnceAndTheCodeIsGuarded) {
    ServiceProcess& service = StartService();
    ASSERT_TRUE(service.Running()) << service.Error();
    SeedString("AccessURL", service.BaseUrl());
    QDir().mkpath(QString::fromStdString(UserDataFolder()));
    // The path must be the one the store opens, or the window would just create a good history
    // beside it. 4096 times 'x' is no database.
    const std::string damaged = UserDataFolder() + "/history.db";
    WriteFile(damaged, std::string(4096, 'x'));
    const std::string code = RunVcd(2);
    ASSERT_FALSE(code.empty());
    // Waits for two messages, the history notice among them. The events processed next give a
    // repeated notice the chance to show up and be counted.
    ASSERT_TRUE(WaitUntil([&] { return m_ui->messages.size() >= 2; }));
    QApplication::processEvents();
    const auto told =
        std::count_if(m_ui->messages.begin(), m_ui->messages.end(), [](const std::string& text) {
            return text.rfind("The history could not be written: ", 0) == 0;
        });
    EXPECT_EQ(told, 1) << m_ui->messages.size();
    // The unreadable file must be left byte for byte as it was, neither replaced nor repaired.
    EXPECT_EQ(ReadFile(damaged), std::string(4096, 'x'));
    m_ui->confirmAnswers = {false};
    m_dlg->reject();
    EXPECT_EQ(m_ui->questions, std::vector<std::string>{"The access code " + code +
                                                        " has not been copied. Close anyway?"});
    EXPECT_TRUE(m_dlg->isVisible());
}

TEST_F(MainWindowHistoryTest, ARunOfAnotherServiceIsRefusedWithItsAddress) {
    // The run is written straight into the store, so no service is needed. Its file never exists
    // on disk, yet the one message expected is about the address.
    RunRecord run;
    run.started = "2026-12-15T10:00:00Z";
    run.serviceUrl = "http://127.0.0.1:9";
    run.accessCode = "Q99999999";
    FileRecord gone;
    gone.path = m_work.path().toStdString() + "/gone.dcm";
    run.files = {gone};
    {
        // The inner scope closes this store before the window opens the same history.
        CHistoryStore store;
        std::string error;
        std::int64_t id = 0;
        ASSERT_TRUE(store.Open(UserDataFolder(), error)) << error;
        ASSERT_TRUE(store.AddRun(run, id, error)) << error;
    }
    SeedString("AccessURL", "http://127.0.0.1:8");
    Open();
    WithHistoryDialog([](QDialog& dialog) {
        QTest::mouseClick(In<QPushButton>(dialog, "btnSendMissing"), Qt::LeftButton);
    });
    ASSERT_EQ(m_ui->messages.size(), 1u);
    EXPECT_NE(m_ui->messages[0].find("http://127.0.0.1:9, but the service address is now "
                                     "http://127.0.0.1:8"),
              std::string::npos)
        << m_ui->messages[0];
    // No run was started: Exit is enabled and no code was put on screen.
    EXPECT_TRUE(Finished());
    EXPECT_EQ(Text("editAccessCode"), QString());

    // Clearing asks first; Yes empties the list.
    m_ui->confirmAnswers = {false, true};
    // No table has -1 rows, so a script that never ran cannot pass the checks below.
    int rowsAfterNo = -1, rowsAfterYes = -1;
    WithHistoryDialog([&](QDialog& dialog) {
        QPushButton* clear = In<QPushButton>(dialog, "btnClearHistory");
        QTest::mouseClick(clear, Qt::LeftButton);
        rowsAfterNo = In<QTableWidget>(dialog, "tableRuns")->rowCount();
        QTest::mouseClick(clear, Qt::LeftButton);
        rowsAfterYes = In<QTableWidget>(dialog, "tableRuns")->rowCount();
        EXPECT_FALSE(clear->isEnabled());
    });
    EXPECT_EQ(rowsAfterNo, 1);
    EXPECT_EQ(rowsAfterYes, 0);
    // Read back from disk, which shows that the runs were deleted and not just taken out of the
    // table.
    EXPECT_TRUE(Entries().empty());
}

TEST_F(MainWindowHistoryTest, SettingsKeepTheHistorysChoices) {
    Open();
    m_ui->dialogScripts.push_back([](QDialog& dialog) {
        return DriveDialog(dialog, [](QDialog& d) {
            QCheckBox* keep = In<QCheckBox>(d, "checkHistory");
            EXPECT_TRUE(keep->isChecked());
            QSpinBox* days = In<QSpinBox>(d, "spinHistoryDays");
            EXPECT_EQ(days->value(), 30);
            EXPECT_EQ(days->minimum(), 1);
            EXPECT_EQ(days->maximum(), 365);
            keep->setChecked(false);
            days->setValue(7);
            QTest::mouseClick(In<QAbstractButton>(d, "btnOk"), Qt::LeftButton);
        });
    });
    Click("btnSettings");
    // StoredNumber gives 0xDEADBEEF for a missing value, so 0 here proves that the unchecked box
    // was written.
    EXPECT_EQ(StoredNumber("History"), 0u);
    EXPECT_EQ(StoredNumber("HistoryDays"), 7u);
}

// How the person leaves the code, and whether the window must ask first.
enum class Leave { EscKey, CloseBox, ExitButton, SwitchToAccount, VcdAgain };
// Where the code was saved before leaving. Any value but Nowhere must spare the person the
// question.
enum class Kept { Nowhere, CopyButton, CtrlC, History };

// One way of keeping the code paired with one way of leaving. The name becomes part of the test's
// name, so it must be unique and hold only letters, digits and underscores.
struct GuardCase {
    const char* name;
    Kept kept;
    Leave leave;
    bool asks;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const GuardCase& c, std::ostream* out) {
    *out << c.name;
}

class CodeGuardTest : public MainWindowHistoryTest,
                      public ::testing::WithParamInterface<GuardCase> {
protected:
    void DoLeave(Leave leave) {
        switch (leave) {
            case Leave::EscKey:
                QTest::keyClick(m_dlg.get(), Qt::Key_Escape);
                break;
            case Leave::CloseBox:
                m_dlg->close();
                break;
            case Leave::ExitButton:
                Click("btnExit");
                break;
            case Leave::SwitchToAccount:
                Click("radioAccount");
                break;
            // vCD is already selected, so this click changes no button, yet it would still drop
            // the code and has to ask.
            case Leave::VcdAgain:
                Click("radioVcd");
                break;
        }
        QApplication::processEvents();
    }
    // The code is gone: the window closed, or the box no longer shows it.
    bool Left(Leave leave) const {
        // The two radio routes leave the window open, so there only an emptied box tells; the
        // other three are judged by the window closing.
        return leave == Leave::SwitchToAccount || leave == Leave::VcdAgain
                   ? Text("editAccessCode").isEmpty()
                   : !m_dlg->isVisible();
    }
};

TEST_P(CodeGuardTest, AsksOnlyForACodeKeptNowhere) {
    const GuardCase& c = GetParam();
    ServiceProcess& service = StartService();
    ASSERT_TRUE(service.Running()) << service.Error();
    SeedString("AccessURL", service.BaseUrl());
    // History is turned off for the other cases, since a code stored there would count as kept and
    // hide the question.
    SeedNumber("History", c.kept == Kept::History ? 1 : 0);
    const std::string code = RunVcd(1);
    ASSERT_FALSE(code.empty());
    if (c.kept == Kept::CopyButton) {
        Click("btnCopyAccessCode");
    } else if (c.kept == Kept::CtrlC) {
        QLineEdit* box = W<QLineEdit>("editAccessCode");
        box->setFocus();
        box->setSelection(0, 2);  // a part selected: the whole code is copied all the same
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    }
    if (c.kept == Kept::CopyButton || c.kept == Kept::CtrlC) {
        EXPECT_EQ(QApplication::clipboard()->text().toStdString(), code);
    }
    const std::string question =
        kCloseQuestionStart + code + " has not been copied. " +
        (c.leave == Leave::SwitchToAccount || c.leave == Leave::VcdAgain ? "Switch anyway?"
                                                                         : "Close anyway?");

    m_ui->questions.clear();
    // Where no question is due, this No goes unused. Were one asked wrongly, it would also hold
    // the window back.
    m_ui->confirmAnswers = {false};
    DoLeave(c.leave);
    if (!c.asks) {
        EXPECT_TRUE(m_ui->questions.empty());
        EXPECT_TRUE(Left(c.leave));
        return;
    }
    // No keeps the code on screen and the destination as it was.
    EXPECT_EQ(m_ui->questions, std::vector<std::string>{question});
    EXPECT_FALSE(Left(c.leave));
    EXPECT_EQ(Text("editAccessCode").toStdString(), code);
    EXPECT_TRUE(W<QRadioButton>("radioVcd")->isChecked());
    // Yes lets it go.
    m_ui->confirmAnswers = {true};
    DoLeave(c.leave);
    // One question for the No and one for the Yes: an earlier refusal does not stop the window
    // from asking again.
    EXPECT_EQ(m_ui->questions.size(), 2u);
    EXPECT_TRUE(Left(c.leave));
}

// Not the full product: a code kept nowhere is tried with all five ways of leaving, a kept one
// with just one or two.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodeGuardTest,
    ::testing::Values(GuardCase{"esc_asks", Kept::Nowhere, Leave::EscKey, true},
                      GuardCase{"close_box_asks", Kept::Nowhere, Leave::CloseBox, true},
                      GuardCase{"exit_asks", Kept::Nowhere, Leave::ExitButton, true},
                      GuardCase{"switch_asks", Kept::Nowhere, Leave::SwitchToAccount, true},
                      GuardCase{"vcd_again_asks", Kept::Nowhere, Leave::VcdAgain, true},
                      GuardCase{"copied_by_button", Kept::CopyButton, Leave::EscKey, false},
                      GuardCase{"copied_by_ctrl_c", Kept::CtrlC, Leave::ExitButton, false},
                      GuardCase{"kept_in_history_close", Kept::History, Leave::CloseBox, false},
                      GuardCase{"kept_in_history_switch", Kept::History, Leave::SwitchToAccount,
                                false}),
    [](const auto& info) { return std::string(info.param.name); });

// The question's No is the default: Enter keeps the code.
TEST_F(MainWindowHistoryTest, TheCodeQuestionAnswersNoOnEnter) {
    // Without the scripted answer the real message box is built and reaches the dialog script,
    // where its buttons can be examined.
    Seams().confirm = nullptr;
    bool defaultIsNo = false;
    m_ui->dialogScripts.push_back([&](QDialog& dialog) {
        auto* box = dynamic_cast<CMessageBox*>(&dialog);
        EXPECT_NE(box, nullptr);
        if (box) {
            QPushButton* no = box->ButtonBox()->button(QDialogButtonBox::No);
            defaultIsNo = no != nullptr && no->isDefault();
        }
        // The script closes the box itself, so the default button is checked through the flag and
        // no Enter key is pressed.
        return static_cast<int>(QDialog::Rejected);
    });
    EXPECT_FALSE(AskYesNoDefaultNo(nullptr, "question"));
    EXPECT_TRUE(defaultIsNo);
}

}  // namespace
