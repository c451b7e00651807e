// The login and cloud settings dialogs on their real widgets.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <vector>

#include "GuiTestSupport.h"
#include "app/controls/NewLabel.h"
#include "app/dialogs/CloudSettingsDlg.h"
#include "app/dialogs/MessageBox.h"
#include "app/dialogs/VirtualCDLoginDlg.h"
#include "support/LxRegistry.h"

namespace {

// The marker stands for a value that was not stored, which tells it apart from an empty name.
std::string LastUserName() {
    CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    return registry.ReadString("LastUserName", "<none>");
}

// Looks a child up by object name and type. A miss is reported with the name and null comes back,
// since an EXPECT does not stop the caller.
template <typename T>
T* Find(QWidget& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// Clears the field first, then sends the text key by key, so it passes through the edit as real
// typing would and not as a setText call.
void Type(QWidget& dialog, const char* name, const QString& text) {
    QLineEdit* edit = Find<QLineEdit>(dialog, name);
    edit->clear();
    QTest::keyClicks(edit, text);
}

// Looks for tool buttons alone, so a dialog button of another class would not be found by its name
// here.
void Click(QWidget& dialog, const char* name) {
    QTest::mouseClick(Find<QToolButton>(dialog, name), Qt::LeftButton);
}

using LoginDialogTest = GuiTest;

TEST_F(LoginDialogTest, FreshStartAsksForBothAndRemembersTheName) {
    CVirtualCDLoginDlg dialog(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Login to Halcyra"));
    EXPECT_FALSE(Find<QCheckBox>(dialog, "checkRememberMe")->isEnabled());
    EXPECT_EQ(Find<QLineEdit>(dialog, "editPassword")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Find<CNewLabel>(dialog, "lblUserName")->TextColor(), QColor(0, 128, 128));

    // OK is pressed three times: with nothing typed, with a name but no password, and with both.
    // The first two presses each give one message and leave the dialog open, which is why a single
    // script can go on to the end.
    const int result = DriveDialog(dialog, [](QDialog& d) {
        Click(d, "btnOk");
        Type(d, "editUserName", QStringLiteral("alice"));
        Click(d, "btnOk");
        Type(d, "editPassword", QStringLiteral("s3cret pw"));
        Click(d, "btnOk");
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(m_ui->messages,
              (std::vector<std::string>{"Enter user name first", "Enter password first"}));
    EXPECT_EQ(dialog.m_strUserName, "alice");
    EXPECT_EQ(dialog.m_strPassword, "s3cret pw");
    EXPECT_EQ(LastUserName(), "alice");
}

TEST_F(LoginDialogTest, KnownNameIsFilledAndFocusGoesToThePassword) {
    {
        // The inner scope ends the registry object before the dialog is made, so the name is
        // stored by the time the dialog looks for it.
        CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
        registry.WriteString("LastUserName", "bob");
    }
    CVirtualCDLoginDlg dialog(nullptr);
    EXPECT_EQ(Find<QLineEdit>(dialog, "editUserName")->text(), QStringLiteral("bob"));
    DriveDialog(dialog, [](QDialog& d) {
        // Focus is looked at from within the script, while the dialog runs, as it is settled only
        // when a dialog is shown.
        EXPECT_EQ(d.focusWidget(), d.findChild<QWidget*>(QStringLiteral("editPassword")));
        // Enter acts on OK, and the empty password keeps the dialog open.
        QTest::keyClick(&d, Qt::Key_Return);
    });
    EXPECT_EQ(m_ui->messages, std::vector<std::string>{"Enter password first"});
}

TEST_F(LoginDialogTest, CancelStoresNothing) {
    CVirtualCDLoginDlg dialog(nullptr);
    const int result = DriveDialog(dialog, [](QDialog& d) {
        Type(d, "editUserName", QStringLiteral("carol"));
        Type(d, "editPassword", QStringLiteral("pw"));
        Click(d, "btnCancel");
    });
    EXPECT_EQ(result, QDialog::Rejected);
    // The marker comes back only if no name was stored before either, so this test counts on
    // settings that start out empty.
    EXPECT_EQ(LastUserName(), "<none>");
    EXPECT_TRUE(m_ui->messages.empty());
}

using CloudSettingsDialogTest = GuiTest;

TEST_F(CloudSettingsDialogTest, OkHandsBackTheAddressWithoutBlanksAndCancelDoesNot) {
    const std::string before = "http://127.0.0.1:8080";
    CCloudSettingsDlg ok(before, nullptr);
    EXPECT_EQ(ok.windowTitle(), QStringLiteral("Cloud Settings"));
    EXPECT_EQ(Find<QLineEdit>(ok, "editCloudServer")->text(), QString::fromStdString(before));
    EXPECT_EQ(DriveDialog(ok,
                          [](QDialog& d) {
                              // Typed with a blank at each end. The member must come back without
                              // them, and the brackets and colons inside must stay as they are.
                              Type(d, "editCloudServer", QStringLiteral(" http://[::1]:9 "));
                              Click(d, "btnOk");
                          }),
              QDialog::Accepted);
    EXPECT_EQ(ok.m_strCloudServer, "http://[::1]:9");

    CCloudSettingsDlg cancel(before, nullptr);
    EXPECT_EQ(DriveDialog(cancel,
                          [](QDialog& d) {
                              Type(d, "editCloudServer", QStringLiteral("changed"));
                              QTest::keyClick(&d, Qt::Key_Escape);
                          }),
              QDialog::Rejected);
    // The field said "changed" when Escape closed the dialog, so the member may be written on OK
    // only and not while typing.
    EXPECT_EQ(cancel.m_strCloudServer, before);
}

// The real boxes, with the seam that runs a dialog looking at them instead of a person.
class MessageBoxTest : public GuiTest {
protected:
    // Both hooks are cleared after the base set-up, so nothing put there by it can answer in place
    // of the real box.
    void SetUp() override {
        GuiTest::SetUp();
        Seams().message = nullptr;
        Seams().confirm = nullptr;
    }
    // Shows the box of this kind with the text; `look` sees it on screen and answers for it.
    bool Show(bool yesNo, const std::string& text, const std::function<int(CMessageBox&)>& look) {
        // The script holds `look` by reference. That works because it is run inside AskYesNo or
        // ShowMessage below, before Show returns.
        m_ui->dialogScripts.push_back([&](QDialog& dialog) {
            auto* box = dynamic_cast<CMessageBox*>(&dialog);
            EXPECT_NE(box, nullptr);
            // The EXPECT above records the failure but does not leave the script, so a dialog of
            // another class has to be turned away here before it is used.
            if (!box) {
                return static_cast<int>(QDialog::Rejected);
            }
            // The script takes the place of the dialog's own loop, so it shows the box and works
            // off the events itself. Sizes, positions and the visibility of scroll bars mean
            // something only after that.
            box->show();
            QApplication::processEvents();
            const int answer = look(*box);
            box->hide();
            return answer;
        });
        if (yesNo) {
            return AskYesNo(nullptr, text);
        }
        ShowMessage(nullptr, text);
        // A plain message has no answer, so this is a fixed value. Only the result for yesNo tells
        // anything.
        return true;
    }
};

// One kind of box and what it should look like: yesNo chooses between AskYesNo and ShowMessage,
// and icon and buttons are what the box must then show.
struct BoxKind {
    const char* label;
    bool yesNo;
    QMessageBox::Icon icon;
    QDialogButtonBox::StandardButtons buttons;
};

// Runs each of its tests once for each BoxKind, on top of the fixture that lets the real boxes
// through.
class MessageBoxKind : public MessageBoxTest, public ::testing::WithParamInterface<BoxKind> {};

TEST_P(MessageBoxKind, ShowsItsIconWithTheTextAndCaptionAsTheyAre) {
    const BoxKind& c = GetParam();
    const std::string text = "Login failed\nno such user";
    Show(c.yesNo, text, [&](CMessageBox& box) {
        EXPECT_EQ(box.IconKind(), c.icon);
        EXPECT_EQ(box.windowTitle(), QStringLiteral("Cirrolift"));
        EXPECT_EQ(box.Text().toStdString(), text);
        EXPECT_EQ(box.ButtonBox()->standardButtons(), c.buttons);
        EXPECT_FALSE(box.TextArea()->verticalScrollBar()->isVisible());
        return static_cast<int>(QDialog::Accepted);
    });
    // Exactly one entry: the call ran one dialog, and it was the program's own box class.
    EXPECT_EQ(m_ui->dialogs, std::vector<QString>{QStringLiteral("CMessageBox")});
}

// However many lines (a DICOMDIR's patients, a page the service answered with), the box stays
// within the screen: its text scrolls and its buttons can be clicked.
TEST_P(MessageBoxKind, ATallTextScrollsWithinTheScreen) {
    const BoxKind& c = GetParam();
    std::string text = "Following patient(s) found:\n";
    for (int i = 1; i <= 300; ++i) {
        text += "PATIENT^" + std::to_string(i) + "\n";
    }
    Show(c.yesNo, text, [&](CMessageBox& box) {
        const QRect screen = box.screen()->availableGeometry();
        EXPECT_LE(box.frameGeometry().height(), screen.height());
        // The button box's geometry is relative to the dialog, so it is moved by the dialog's
        // position before it is compared with the screen.
        EXPECT_TRUE(screen.contains(box.ButtonBox()->geometry().translated(box.pos())));
        EXPECT_TRUE(box.TextArea()->verticalScrollBar()->isVisible());
        EXPECT_EQ(box.Text().toStdString(), text);
        return static_cast<int>(QDialog::Accepted);
    });
}

// A long list of patients is read with the keyboard too, while the buttons keep the focus.
TEST_P(MessageBoxKind, ATallTextScrollsWithTheKeyboard) {
    const BoxKind& c = GetParam();
    std::string text = "Following patient(s) found: 300\n";
    for (int i = 1; i <= 300; ++i) {
        text += "PATIENT^" + std::to_string(i) + "\n";
    }
    Show(c.yesNo, text, [&](CMessageBox& box) {
        QScrollBar* bar = box.TextArea()->verticalScrollBar();
        // The keys go where the focus is: on the default button.
        QPushButton* defaultButton = nullptr;
        // The cast gives null for a button that is not a push button. Such a button, or one that
        // is not the default, leaves an earlier find in place.
        for (QAbstractButton* button : box.ButtonBox()->buttons()) {
            auto* push = qobject_cast<QPushButton*>(button);
            defaultButton = push && push->isDefault() ? push : defaultButton;
        }
        EXPECT_NE(defaultButton, nullptr);
        const int line = box.fontMetrics().lineSpacing();
        // Each step turns the bar's value before the key into the value expected after it. The
        // order matters, as every key needs room to move: from 0, Page Down goes to one page, Down
        // adds a line, Up takes it off, Page Up returns to 0, End goes to the maximum and Home
        // back to 0.
        const struct {
            Qt::Key key;
            std::function<int(int before)> after;
        } steps[] = {
            {Qt::Key_PageDown, [&](int before) { return before + bar->pageStep(); }},
            {Qt::Key_Down, [&](int before) { return before + line; }},
            {Qt::Key_Up, [&](int before) { return before - line; }},
            {Qt::Key_PageUp, [&](int before) { return before - bar->pageStep(); }},
            {Qt::Key_End, [&](int) { return bar->maximum(); }},
            {Qt::Key_Home, [&](int) { return 0; }},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.key);
            const int expected = step.after(bar->value());
            // The key goes to the button and not to the text area, so the bar moves only if the
            // box passes the key on.
            QTest::keyClick(defaultButton, step.key);
            EXPECT_EQ(bar->value(), expected);
        }
        // The text must be more than one page longer than the view. Otherwise Page Down would stop
        // at the maximum, and the steps above would not measure a full page.
        EXPECT_GT(bar->maximum(), bar->pageStep());
        return static_cast<int>(QDialog::Accepted);
    });
}

// The label becomes part of the test's name, so labels must differ and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, MessageBoxKind,
                         ::testing::Values(BoxKind{"OkOnly", false, QMessageBox::Warning,
                                                   QDialogButtonBox::Ok},
                                           BoxKind{"YesNo", true, QMessageBox::Question,
                                                   QDialogButtonBox::Yes | QDialogButtonBox::No}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(MessageBoxTest, YesNoAnswersFromTheKeyboard) {
    const struct {
        Qt::Key key;
        bool yes;
    } cases[] = {
        {Qt::Key_Y, true}, {Qt::Key_N, false}, {Qt::Key_Return, true}, {Qt::Key_Escape, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // One script is queued for each box. It runs the real dialog and presses a single key in
        // it, so the answer has to come from the box's own key handling: Enter counts as Yes and
        // Escape as No.
        m_ui->dialogScripts.push_back([&](QDialog& box) {
            return DriveDialog(box, [&](QDialog& d) { QTest::keyClick(&d, c.key); });
        });
        EXPECT_EQ(AskYesNo(nullptr, "Following patient(s) found:\n\n do you want to proceed?"),
                  c.yes);
    }
}

// The letters that Alt presses with in the dialog's buttons and check boxes, in order met.
std::vector<QChar> AltLetters(QWidget& dialog) {
    std::vector<QChar> letters;
    for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
        const qsizetype amp = button->text().indexOf(QLatin1Char('&'));
        // An ampersand at the very end has no letter after it and is passed over. Upper case makes
        // "&u" and "&U" the same key, as they are to the user.
        if (amp >= 0 && amp + 1 < button->text().size()) {
            letters.push_back(button->text().at(amp + 1).toUpper());
        }
    }
    return letters;
}

TEST_F(CloudSettingsDialogTest, TransferValuesShowAndComeBackOnOkOnly) {
    // The dialog shows retries, while the settings count tries, the first one included: 2 tries
    // show as 1 retry, and 0 retries picked below come back as 1 try.
    TransferSettings given{3, 2, 7, TransferMode::Fixed};
    given.http2 = false;
    CCloudSettingsDlg ok("http://127.0.0.1:8080", nullptr, given);
    EXPECT_EQ(Find<QSpinBox>(ok, "spinParallel")->value(), 3);
    EXPECT_EQ(Find<QSpinBox>(ok, "spinRetries")->value(), 1);
    EXPECT_EQ(Find<QSpinBox>(ok, "spinParallel")->maximum(), 64);
    QCheckBox* http2 = Find<QCheckBox>(ok, "checkHttp2");
    EXPECT_FALSE(http2->isChecked());
    std::vector<QChar> letters = AltLetters(ok);
    const std::size_t count = letters.size();
    // unique drops only neighbours that are equal, so the letters are sorted first. If two widgets
    // shared a letter, fewer would be left than were counted.
    std::sort(letters.begin(), letters.end());
    EXPECT_EQ(std::unique(letters.begin(), letters.end()) - letters.begin(),
              static_cast<std::ptrdiff_t>(count))
        << "every Alt key of the dialog is its own";
    EXPECT_EQ(DriveDialog(ok,
                          [](QDialog& d) {
                              Find<QSpinBox>(d, "spinParallel")->setValue(8);
                              Find<QSpinBox>(d, "spinRetries")->setValue(0);
                              // Alt shortcuts work only in the active window, so the script waits
                              // for activation before it presses the key.
                              d.activateWindow();
                              ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
                              // The key clicks the box as the mouse would, after showing it
                              // pressed for a moment.
                              QTest::keyClick(&d, Qt::Key_U, Qt::AltModifier);
                              EXPECT_TRUE(QTest::qWaitFor(
                                  [&d] { return Find<QCheckBox>(d, "checkHttp2")->isChecked(); }));
                              Click(d, "btnOk");
                          }),
              QDialog::Accepted);
    EXPECT_EQ(ok.m_transfer.parallel, 8);
    EXPECT_EQ(ok.m_transfer.tries, 1);
    EXPECT_TRUE(ok.m_transfer.http2) << "Alt+U checks the box";
    EXPECT_EQ(ok.m_transfer.giveUpAfter, 7) << "a value the dialog does not show stays";

    // The same values are changed again, but Escape must leave the settings as given: 3 transfers
    // and no HTTP/2.
    CCloudSettingsDlg cancel("http://127.0.0.1:8080", nullptr, given);
    EXPECT_EQ(DriveDialog(cancel,
                          [](QDialog& d) {
                              Find<QSpinBox>(d, "spinParallel")->setValue(8);
                              Find<QCheckBox>(d, "checkHttp2")->setChecked(true);
                              QTest::keyClick(&d, Qt::Key_Escape);
                          }),
              QDialog::Rejected);
    EXPECT_EQ(cancel.m_transfer.parallel, 3);
    EXPECT_FALSE(cancel.m_transfer.http2);
}

// "Automatic" is the box's lowest step: shown for the automatic mode, and picking it keeps the
// fixed number for when a number is picked again.
TEST_F(CloudSettingsDialogTest, SimultaneousTransfersAreAutomaticOrANumber) {
    // The steps start from the shown value. From 2, two steps down pass 1 and reach "Automatic",
    // and parallel stays 2. From "Automatic", one step up gives 1, which replaces the kept 5. From
    // 64, a step up stays at 64.
    const struct {
        const char* name;
        TransferSettings given;
        const char* shown;
        int steps;  // arrow presses, down when negative
        TransferMode mode;
        int parallel;
    } rows[] = {
        {"automatic stays", {5, 3, 5, TransferMode::Auto}, "Automatic", 0, TransferMode::Auto, 5},
        {"automatic to the lowest number",
         {5, 3, 5, TransferMode::Auto},
         "Automatic",
         1,
         TransferMode::Fixed,
         1},
        {"a number to automatic", {2, 3, 5, TransferMode::Fixed}, "2", -2, TransferMode::Auto, 2},
        {"the highest number", {64, 3, 5, TransferMode::Fixed}, "64", 1, TransferMode::Fixed, 64},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CCloudSettingsDlg dialog("http://127.0.0.1:8080", nullptr, row.given);
        EXPECT_EQ(Find<QSpinBox>(dialog, "spinParallel")->text().toStdString(), row.shown);
        EXPECT_EQ(DriveDialog(dialog,
                              [&](QDialog& d) {
                                  QSpinBox* box = Find<QSpinBox>(d, "spinParallel");
                                  // stepBy does what the arrows do and stops at the ends of the
                                  // range, which the row with the highest number relies on.
                                  box->stepBy(row.steps);
                                  Click(d, "btnOk");
                              }),
                  QDialog::Accepted);
        EXPECT_EQ(dialog.m_transfer.mode, row.mode);
        EXPECT_EQ(dialog.m_transfer.parallel, row.parallel);
    }
}

}  // namespace
