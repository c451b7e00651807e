#pragma once

#include <cstdint>
#include <string>

#include "upload/UploadReporter.h"

// What the front end shows for each of the worker's notifications. The window and the command
// line both draw from these, so the two say the same thing at the same moment.

// DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG (total): the progress bar runs from 1 to total + 1 in steps of
// one and starts empty (position 0, which the bar holds at its lower bound).
struct UploadProgressSetup {
    int nLower = 1;
    int nUpper = 1;
    int nStep = 1;
    int nPos = 0;
};
UploadProgressSetup OnUploadSetup(uint32_t total);

// DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG (total, index): step the bar by one (it then stands at
// index + 1) and show this status text, "Sending <index> of <total>".
std::string OnUploadAddString(uint32_t total, uint32_t index);

// A cancelled run waits for registrations already sent: "Waiting for <count> registrations to be
// answered...".
std::string RegistrationsPendingText(uint32_t count);

// DEVEDAZIDID_UWM_UPDATE_ACCESS_CODE_MSG: the text for the access-code box. An account's code is
// not shown, and a code's control characters show escaped. vcdChecked is the destination as the
// window shows it now, not as the run began.
std::string OnUpdateAccessCode(bool vcdChecked, const std::string& accessCode);

// DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG (wParam, lParam). The front end forgets the
// worker first, then shows strMessage (OK only), sets the status to strStatus, copies its saved
// option values back into the controls when bReloadControls, updates the control states and
// enables Exit again.
struct UploadTermination {
    bool bFailure = false;         // a failure code: nothing was sent
    bool bAllSent = false;         // a completion in which every file went
    bool bReloadControls = false;  // completions only
    std::string strStatus;         // "Error", or "Sent <sent> of <total>"
    std::string strMessage;        // the outcome, with the access-code reminder for a vCD
};
UploadTermination OnUploadTerminated(uint32_t wParam, uint32_t lParam, bool vcdChecked);
// The same, told also by the run's record: a completion that left a file unsent or a path the
// scan could not read is never called complete. Its outcome is "Failed to submit some files."
// with a line for each kind, "<n> of <total> files were not sent." and "<n> folders or files
// could not be read.", before the reminder.
UploadTermination OnUploadTerminated(uint32_t wParam, uint32_t lParam, bool vcdChecked,
                                     const RunRecord& record);

// What the end of a run adds to the outcome's message: nothing, or the sentence that says it was
// cancelled or that the service stopped answering.
std::string UploadRunEndNote(RunEnd end);

// What the window adds to a path in its upload list after the run: "  (failed: REASON)" for a
// file that did not go, "  (skipped: REASON)" for a path the scan could not read.
std::string FailedFileNote(const std::string& reason);
// For any file of the record that did not go: its reason in brackets when the reason says so
// itself ("not sent: ...", an unanswered registration), else as FailedFileNote; empty for a
// file that was sent.
std::string FileNote(const FileRecord& file);
std::string SkippedPathNote(const std::string& reason);

// A fixed text followed by its cause on the same line, "Failed to connect to the Norvane Cloud:
// connection refused (127.0.0.1:9)"; the fixed text alone when there is no cause.
std::string WithCause(const std::string& fixedText, const std::string& cause);

// The outcome text of a failure code (1 to 4), or empty for any other value.
std::string UploadErrorText(uint32_t code);
