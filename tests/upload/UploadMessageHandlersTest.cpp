/*
 * Checks the functions that turn the upload worker's notifications into what the window shows: the
 * progress range, the status line, the access code and the closing message. They are called
 * directly with plain numbers and their return values compared, so no window or thread takes part.
 * The closing pair has two readings: a zero first value with a second value of 1 to 4 is a failure
 * code, and the other pairs tested are a total followed by the number sent.
 */
#include <gtest/gtest.h>

#include "upload/UploadMessageHandlers.h"
#include "upload/UploadReporter.h"

namespace {

// The total is larger than 16 bits can hold, so a narrowed upper bound would show up here. The
// position starts at 0, one below the lower bound, and an empty run gives the range 1 to 1.
TEST(UploadMessageHandlers, SetupRunsTheBarFromOneToTotalPlusOne) {
    const UploadProgressSetup setup = OnUploadSetup(70000);
    EXPECT_EQ(setup.nLower, 1);
    EXPECT_EQ(setup.nUpper, 70001);
    EXPECT_EQ(setup.nStep, 1);
    EXPECT_EQ(setup.nPos, 0);
    EXPECT_EQ(OnUploadSetup(0).nUpper, 1);
}

// The arguments come as total then index, the reverse of the order in the text.
TEST(UploadMessageHandlers, AddStringNamesIndexThenTotal) {
    EXPECT_EQ(OnUploadAddString(12, 3), "Sending 3 of 12");
}

TEST(UploadMessageHandlers, AccessCodeIsShownForAVcdOnly) {
    EXPECT_EQ(OnUpdateAccessCode(true, "Q123456789012"), "Q123456789012");
    EXPECT_EQ(OnUpdateAccessCode(false, "Q123456789012"), "");
}

// One closing pair and its outcome. A null message means a completed run, whose text the test puts
// together from the two counts and the vCD flag.
struct TerminatedCase {
    uint32_t wParam;
    uint32_t lParam;
    bool vcd;
    bool failure;
    const char* status;
    const char* message;
};

TEST(UploadMessageHandlers, TerminatedGivesTheOutcome) {
    const char* reminder = "\n\nDo not forget to copy and save Access Code.";
    const std::string allSent = "Files are uploaded to Cloud Storage.";
    const std::string someFailed = "Failed to submit some files.";
    const TerminatedCase cases[] = {
        {12, 10, true, false, "Sent 10 of 12", nullptr},
        {12, 10, false, false, "Sent 10 of 12", nullptr},
        {5, 5, true, false, "Sent 5 of 5", nullptr},
        {5, 5, false, false, "Sent 5 of 5", nullptr},
        {0, 0, false, false, "Sent 0 of 0", nullptr},  // not a failure code: a completion
        {0, 7, false, false, "Sent 7 of 0", nullptr},
        {0, 1, true, true, "Error", "Something went wrong"},
        {0, 2, true, true, "Error", "Failed to connect to the Norvane Cloud"},
        {0, 3, false, true, "Error", "Failed to get access code from the Norvane Cloud"},
        {0, 4, true, true, "Error", "No files to send"},
    };
    for (const TerminatedCase& c : cases) {
        const UploadTermination end = OnUploadTerminated(c.wParam, c.lParam, c.vcd);
        SCOPED_TRACE(std::to_string(c.wParam) + "," + std::to_string(c.lParam));
        EXPECT_EQ(end.bFailure, c.failure);
        // Controls are reloaded after a completed run, even one with unsent files, but not after a
        // failure code.
        EXPECT_EQ(end.bReloadControls, !c.failure);
        EXPECT_EQ(end.strStatus, c.status);
        std::string message;
        if (c.message) {
            message = c.message;
        } else {
            message = c.lParam == c.wParam ? allSent : someFailed;
            if (c.vcd) {
                message += reminder;
            }
        }
        EXPECT_EQ(end.strMessage, message);
        // Equal counts are enough, so the pair 0,0 also passes as all sent.
        EXPECT_EQ(end.bAllSent, !c.failure && c.lParam == c.wParam);
    }
}

// A run is told as complete only when its record shows every file sent and every path read;
// otherwise the outcome counts what is missing, before the reminder.
TEST(UploadMessageHandlers, TheEndCountsWhatDidNotGoOrWasNotRead) {
    const std::string reminder = "\n\nDo not forget to copy and save Access Code.";
    const struct {
        const char* label;
        uint32_t wParam, lParam;
        std::size_t unread;
        std::string message;
    } cases[] = {
        {"every file sent, every path read", 3, 3, 0, "Files are uploaded to Cloud Storage."},
        {"files not sent", 3, 1, 0, "Failed to submit some files.\n2 of 3 files were not sent."},
        {"a folder not read", 2, 2, 1,
         "Failed to submit some files.\n1 folders or files could not be read."},
        {"both", 3, 0, 2,
         "Failed to submit some files.\n3 of 3 files were not sent.\n2 folders or files could "
         "not be read."},
        {"a failure keeps its own text", 0, UPLOAD_ERROR_CONNECT, 1,
         "Failed to connect to the Norvane Cloud"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RunRecord record;
        // What counts is the number of unreadable paths, so one filler entry is repeated; with
        // none, the message gets no line about them.
        record.unreadable.resize(c.unread, UnreadablePath{"/x", "why"});
        const UploadTermination end = OnUploadTerminated(c.wParam, c.lParam, true, record);
        // Enough for these rows, where the one zero total carries a failure code. The table in the
        // test above shows that 0,0 and 0,7 are completions.
        const bool failure = c.wParam == 0;
        // The run is passed as a vCD, so each completed row ends with the reminder, after the
        // lines that count what is missing.
        EXPECT_EQ(end.strMessage, failure ? c.message : c.message + reminder);
        EXPECT_EQ(end.bAllSent, !failure && c.wParam == c.lParam && c.unread == 0);
        EXPECT_EQ(end.bFailure, failure);
    }
}

// The expected names are written out as literals, so a changed name fails here even though the
// code would still compile.
TEST(UploadMessageHandlers, MessagesKeepTheirRegisteredNames) {
    EXPECT_STREQ(UploadMessageName(UploadMessage::DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG),
                 "DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG");
    EXPECT_STREQ(UploadMessageName(UploadMessage::DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG),
                 "DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG");
    EXPECT_STREQ(UploadMessageName(UploadMessage::DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG),
                 "DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG");
    EXPECT_STREQ(UploadMessageName(UploadMessage::DEVEDAZIDID_UWM_UPDATE_ACCESS_CODE_MSG),
                 "DEVEDAZIDID_UWM_UPDATE_ACCESS_CODE_MSG");
}

}  // namespace
