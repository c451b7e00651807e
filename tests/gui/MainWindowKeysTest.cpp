// The main window from the keyboard: Alt and the underlined letter press each main button and
// put the cursor into each source box, as the captions show.
#include <QDir>
#include <QTest>

#include "MainWindowFixture.h"

namespace {

class MainWindowKeysTest : public MainWindowTest {
protected:
    CCirroliftDlg& OpenActive() {
        CCirroliftDlg& dlg = Open();
        dlg.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg));
        return dlg;
    }
};

TEST_F(MainWindowKeysTest, AltAndTheUnderlinedLetterReachEachAction) {
    struct Case {
        const char* name;
        Qt::Key key;
        const char* focused;  // the box that takes the cursor, or null
        std::vector<QString> dialogs;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"folder", Qt::Key_F, "editFolder", {}, {}},
        {"file", Qt::Key_I, "editFile", {}, {}},
        {"DICOMDIR", Qt::Key_D, "editDicomDir", {}, {}},
        {"settings", Qt::Key_S, nullptr, {QStringLiteral("CCloudSettingsDlg")}, {}},
        {"history", Qt::Key_H, nullptr, {QStringLiteral("CHistoryDlg")}, {}},
        {"upload", Qt::Key_U, nullptr, {}, {"No files found"}},
        {"login", Qt::Key_L, nullptr, {}, {"Failed to connect to the Norvane Cloud"}},
    };
    SeedString("AccessURL", "http://127.0.0.1:1");
    const QString empty = m_work.path() + "/empty";
    QDir().mkpath(empty);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenActive();
        Type("editFolder", empty);
        if (c.key == Qt::Key_L) {
            Click("radioAccount");
        }
        W("listUpload")->setFocus();
        m_ui->dialogs.clear();
        m_ui->messages.clear();
        QTest::keyClick(m_dlg.get(), c.key, Qt::AltModifier);
        // A button's key clicks it as the mouse would, after showing it pressed for a moment.
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return (c.focused && W(c.focused)->hasFocus()) || !m_ui->dialogs.empty() ||
                   !m_ui->messages.empty();
        }));
        if (c.focused) {
            EXPECT_TRUE(W(c.focused)->hasFocus());
        }
        EXPECT_EQ(m_ui->dialogs, c.dialogs);
        EXPECT_EQ(m_ui->messages, c.messages);
        m_dlg.reset();
    }
}

TEST_F(MainWindowKeysTest, AltXExits) {
    CCirroliftDlg& dlg = OpenActive();
    ASSERT_TRUE(dlg.isVisible());
    QTest::keyClick(&dlg, Qt::Key_X, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }));
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

}  // namespace
