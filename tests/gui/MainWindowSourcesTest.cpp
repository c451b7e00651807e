// "Clear Sources" against the real local service: offered only after a run that sent every
// file, and done by itself then when the setting asks for it.
#include <QToolButton>

#include "UploadFixture.h"

namespace {

// Runs one upload per table row against a fresh local service and checks what becomes of the three
// source boxes afterwards. Each row seeds the service address and the setting before the window
// opens, fills the boxes, uploads, and waits for Exit to be enabled again as the sign that the run
// is over. One failed file must keep the boxes filled and the button disabled, whatever the
// setting says.
class MainWindowSourcesTest : public ServedWindowTest {};

TEST_F(MainWindowSourcesTest, ClearSourcesEmptiesTheBoxesOnlyAfterEveryFileWent) {
    struct Case {
        const char* name;
        bool clearByItself;  // the setting
        bool uploadFails;    // the service refuses the first file
        bool emptyAfterRun;
        bool offeredAfterRun;
    };
    const Case cases[] = {
        {"every file sent", false, false, false, true},
        {"every file sent, cleared by itself", true, false, true, false},
        {"a file not sent", false, true, false, false},
        {"a file not sent, with the setting", true, true, false, false},
    };
    const QString folder = MakeDicomFolder(m_work.path(), "study", 2);
    // This path does not exist, yet the first two rows still expect the run to count as fully
    // sent.
    const QString dicomDir = m_work.path() + "/no-such/DICOMDIR";
    // With no retries the single refused upload stays a failure; another try could get the file
    // through and turn the failing rows into full successes.
    SeedNumber("Retries", 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceProcess& service =
            StartService({}, c.uploadFails ? std::vector<std::string>{"--fail-upload-nth", "1"}
                                           : std::vector<std::string>{});
        ASSERT_TRUE(service.Running()) << service.Error();
        SeedString("AccessURL", service.BaseUrl());
        SeedNumber("ClearSources", c.clearByItself ? 1 : 0);
        Open();
        Type("editFolder", folder);
        Type("editFile", folder + "/IM1.dcm");
        Type("editDicomDir", dicomDir);
        EXPECT_FALSE(Enabled("btnClearSources")) << "nothing was sent yet";
        Click("btnUpload");
        ASSERT_TRUE(WaitUntil([&] { return Enabled("btnExit"); }));
        const bool empty = Text("editFolder").isEmpty() && Text("editFile").isEmpty() &&
                           Text("editDicomDir").isEmpty();
        EXPECT_EQ(empty, c.emptyAfterRun);
        if (!c.emptyAfterRun) {
            EXPECT_EQ(Text("editFile"), folder + "/IM1.dcm");
            EXPECT_EQ(Text("editDicomDir"), dicomDir);
        }
        EXPECT_EQ(Enabled("btnClearSources"), c.offeredAfterRun);
        if (c.offeredAfterRun) {
            Click("btnClearSources");
            EXPECT_EQ(Text("editFolder"), QString());
            EXPECT_EQ(Text("editFile"), QString());
            EXPECT_EQ(Text("editDicomDir"), QString());
            EXPECT_FALSE(Enabled("btnClearSources"));
            EXPECT_FALSE(Enabled("btnUpload"));
        }
        Click("btnExit");
        // The window goes before the idle connections are closed, so neither outlives its row when
        // the next one starts another service.
        m_dlg.reset();
        m_session.CloseIdleConnections();
    }
}

}  // namespace
