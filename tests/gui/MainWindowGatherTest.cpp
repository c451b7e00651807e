// The Upload command's scan, run off the window's thread: the window turns its event loop
// meanwhile, shows the count found, and takes Cancel and the close box.
#include <QListWidget>
#include <QMetaObject>

#include "UploadFixture.h"
#include "testkit/RawHttpServer.h"

namespace {

class MainWindowGatherTest : public ServedWindowTest {};

// What the window showed while the scan ran, seen from its own event loop.
struct DuringScan {
    bool seen = false;
    QString status;
    bool cancel = false;
    bool upload = false;
    bool exit = false;
    bool settings = false;
    bool source = false;
};

// The step is handed to the window's queue before Upload is pressed, so it runs as soon as the
// window turns its loop inside the command: while the scan goes on, before anything is sent.
TEST_F(MainWindowGatherTest, TheScanRunsWhileTheWindowTurnsAndCanBeStopped) {
    const struct {
        const char* label;
        bool closeBox;  // the close box, else the Cancel button
    } cases[] = {
        {"Cancel", false},
        {"close box", true},
    };
    RawHttpServer server;  // no request may reach it
    SeedString(kValueAccessURL, server.BaseUrl());
    SeedNumber(kValueRecursive, 1);
    const QString folder = m_work.path() + "/study";
    for (int series = 0; series < 20; ++series) {
        MakeDicomFolder(folder, QStringLiteral("series%1").arg(series), 20);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        CCirroliftDlg& dlg = Open();
        Type("editFolder", folder);
        DuringScan during;
        QMetaObject::invokeMethod(
            &dlg,
            [&] {
                during.seen = true;
                during.status = Text("lblStatus");
                during.cancel = Enabled("btnCancelUpload");
                during.upload = Enabled("btnUpload");
                during.exit = Enabled("btnExit");
                during.settings = Enabled("btnSettings");
                during.source = Enabled("editFolder");
                if (c.closeBox) {
                    dlg.close();
                } else {
                    Click("btnCancelUpload");
                }
            },
            Qt::QueuedConnection);
        Click("btnUpload");

        ASSERT_TRUE(during.seen);
        EXPECT_TRUE(during.status.startsWith(QStringLiteral("Scanning... ")))
            << during.status.toStdString();
        EXPECT_TRUE(during.status.endsWith(QStringLiteral(" files")));
        EXPECT_TRUE(during.cancel);
        EXPECT_FALSE(during.upload || during.exit || during.settings || during.source);

        EXPECT_FALSE(dlg.IsUploadRunning());
        EXPECT_EQ(m_ui->messages, std::vector<std::string>());
        EXPECT_EQ(m_ui->dialogs, std::vector<QString>());
        EXPECT_EQ(W<QListWidget>("listUpload")->count(), 0);
        EXPECT_EQ(dlg.isVisible(), !c.closeBox);
        if (!c.closeBox) {
            EXPECT_EQ(Text("lblStatus"), QStringLiteral("The upload was cancelled."));
            EXPECT_TRUE(Enabled("btnUpload"));
            EXPECT_TRUE(Enabled("btnExit"));
            EXPECT_TRUE(Enabled("editFolder"));
            EXPECT_FALSE(Enabled("btnCancelUpload"));
        }
        m_dlg.reset();
    }
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
