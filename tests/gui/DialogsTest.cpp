// The login and cloud settings dialogs on their real widgets.
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "GuiTestSupport.h"
#include "app/controls/NewLabel.h"
#include "app/dialogs/CloudSettingsDlg.h"
#include "app/dialogs/VirtualCDLoginDlg.h"
#include "support/LxRegistry.h"

namespace {

std::string LastUserName() {
    CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    return registry.ReadString("LastUserName", "<none>");
}

template <typename T>
T* Find(QWidget& dialog, const char* name) {
    T* widget = dialog.findChild<T*>(QLatin1String(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

void Type(QWidget& dialog, const char* name, const QString& text) {
    QLineEdit* edit = Find<QLineEdit>(dialog, name);
    edit->clear();
    QTest::keyClicks(edit, text);
}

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
        CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
        registry.WriteString("LastUserName", "bob");
    }
    CVirtualCDLoginDlg dialog(nullptr);
    EXPECT_EQ(Find<QLineEdit>(dialog, "editUserName")->text(), QStringLiteral("bob"));
    DriveDialog(dialog, [](QDialog& d) {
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
    EXPECT_EQ(LastUserName(), "<none>");
    EXPECT_TRUE(m_ui->messages.empty());
}

using CloudSettingsDialogTest = GuiTest;

TEST_F(CloudSettingsDialogTest, OkHandsBackTheTextAsTypedAndCancelDoesNot) {
    const std::string before = "http://127.0.0.1:8080";
    CCloudSettingsDlg ok(before, nullptr);
    EXPECT_EQ(ok.windowTitle(), QStringLiteral("Cloud Settings"));
    EXPECT_EQ(Find<QLineEdit>(ok, "editCloudServer")->text(), QString::fromStdString(before));
    EXPECT_EQ(DriveDialog(ok,
                          [](QDialog& d) {
                              Type(d, "editCloudServer", QStringLiteral(" http://[::1]:9 "));
                              Click(d, "btnOk");
                          }),
              QDialog::Accepted);
    EXPECT_EQ(ok.m_strCloudServer, " http://[::1]:9 ");

    CCloudSettingsDlg cancel(before, nullptr);
    EXPECT_EQ(DriveDialog(cancel,
                          [](QDialog& d) {
                              Type(d, "editCloudServer", QStringLiteral("changed"));
                              QTest::keyClick(&d, Qt::Key_Escape);
                          }),
              QDialog::Rejected);
    EXPECT_EQ(cancel.m_strCloudServer, before);
}

}  // namespace
