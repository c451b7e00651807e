// The window opened on a service for one session (cirrolift --service-url, as scripts/run does):
// every request goes there, and the person's own address in the settings stays as it was.
#include <QSpinBox>
#include <QToolButton>

#include "UploadFixture.h"

namespace {

const std::string kOwnAddress = "http://127.0.0.1:9/own";

class MainWindowSessionAddressTest : public ServedWindowTest {
protected:
    void SetUp() override {
        ServedWindowTest::SetUp();
        ASSERT_TRUE(StartService({{"alice", "secret"}}).Running()) << m_service->Error();
        SeedString("AccessURL", kOwnAddress);
    }

    CCirroliftDlg& OpenOnService() {
        CCirroliftDlg& dlg = Open();
        dlg.UseServiceAddressForSession(m_service->BaseUrl());
        return dlg;
    }

    // Settings answered with OK after `address` was typed (null: the address left alone) and
    // the tries changed.
    void ChangeSettings(const QString& address) {
        m_ui->dialogScripts.push_back([address](QDialog& d) {
            return DriveDialog(d, [&](QDialog& settings) {
                if (!address.isNull()) {
                    settings.findChild<QLineEdit*>(QStringLiteral("editCloudServer"))
                        ->setText(address);
                }
                settings.findChild<QSpinBox*>(QStringLiteral("spinRetries"))->setValue(5);
                QTest::mouseClick(settings.findChild<QToolButton*>(QStringLiteral("btnOk")),
                                  Qt::LeftButton);
            });
        });
        Click("btnSettings");
    }
};

TEST_F(MainWindowSessionAddressTest, TheSessionsServiceIsUsedAndNeverStored) {
    CCirroliftDlg& dlg = OpenOnService();
    EXPECT_EQ(Text("lnkStorage").toStdString(), m_service->BaseUrl());
    // The login reaches the session's service.
    Click("radioAccount");
    m_ui->dialogScripts.push_back([](QDialog& d) {
        return DriveDialog(d, [](QDialog& login) {
            QTest::keyClicks(login.findChild<QLineEdit*>(QStringLiteral("editUserName")), "alice");
            QTest::keyClicks(login.findChild<QLineEdit*>(QStringLiteral("editPassword")), "secret");
            QTest::mouseClick(login.findChild<QToolButton*>(QStringLiteral("btnOk")),
                              Qt::LeftButton);
        });
    });
    Click("btnLogin");
    EXPECT_TRUE(dlg.m_login.IsLoggedIn());

    // Settings saved for another reason, and Exit, leave the own address alone.
    ChangeSettings(QString());
    EXPECT_EQ(StoredNumber("Retries"), 5u);
    EXPECT_EQ(dlg.m_strAccessURL, m_service->BaseUrl());
    Click("radioVcd");
    Click("btnExit");
    EXPECT_EQ(StoredString("AccessURL"), kOwnAddress);
    Open();
    EXPECT_EQ(Text("lnkStorage").toStdString(), kOwnAddress);
}

// An address the person types in Settings is theirs: it is stored, and the session's is over.
TEST_F(MainWindowSessionAddressTest, AnAddressTypedInSettingsIsStored) {
    CCirroliftDlg& dlg = OpenOnService();
    ChangeSettings(QStringLiteral("http://127.0.0.1:7/mine"));
    EXPECT_EQ(StoredString("AccessURL"), "http://127.0.0.1:7/mine");
    // Back to the session's address by hand: now typed, so stored too.
    ChangeSettings(QString::fromStdString(m_service->BaseUrl()));
    EXPECT_EQ(StoredString("AccessURL"), m_service->BaseUrl());
    EXPECT_EQ(dlg.m_strAccessURL, m_service->BaseUrl());
}

}  // namespace
