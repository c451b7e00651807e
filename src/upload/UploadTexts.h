#pragma once

#include "cloud/CloudTexts.h"

// Every fixed text the upload workflow shows, spelled exactly as the user sees it. The window
// and the command line both take them from here.

// Status line while the Upload command works, and its refusals (each also shown in a box).
inline constexpr const char* kTextStarting = "Starting...";
inline constexpr const char* kTextUploadRunning =
    "Please wait till previous Virtual CD is uploaded";
inline constexpr const char* kTextNoSource = "Specify either source folder or file";
inline constexpr const char* kTextLoginFirst = "You have to login to Halcyra first";
inline constexpr const char* kTextNoFilesFound = "No files found";
inline constexpr const char* kTextExpireRange = "Enter 1 to 99 days, or leave it empty.";
// While the sources are scanned and their headers read (the count with thousands separated),
// and when the person stopped it.
inline constexpr const char* kFormatScanning = "Scanning... %s files";
inline constexpr const char* kTextScanCancelled = "The upload was cancelled.";

// Progress and the end of a run. The two formats take (index, total) and (sent, total).
// A run that left files unsent or paths unread adds a line for each kind to its outcome
// ("%d of %d": not sent, of the run's files).
inline constexpr const char* kFormatNotSentCount = "%d of %d files were not sent.";
inline constexpr const char* kFormatUnreadCount = "%d folders or files could not be read.";
inline constexpr const char* kFormatSending = "Sending %d of %d";
inline constexpr const char* kFormatSent = "Sent %d of %d";
inline constexpr const char* kTextError = "Error";
// The line under the progress bar: the bytes sent of the run's total, the rate and the time
// left (each filled with a figure as FormatByteCount or FormatDuration gives it).
inline constexpr const char* kFormatBytesOf = "%s of %s";
inline constexpr const char* kFormatRate = "%s/s";
inline constexpr const char* kFormatTimeLeft = "%s left";

// The failure outcomes, by the code carried with the terminated message.
inline constexpr const char* kTextErrorGeneral = "Something went wrong";
inline constexpr const char* kTextErrorConnect = "Failed to connect to the Norvane Cloud";
inline constexpr const char* kTextErrorAccessCode =
    "Failed to get access code from the Norvane Cloud";
inline constexpr const char* kTextErrorNoFiles = "No files to send";

// The completion outcomes, and the reminder added for a vCD.
inline constexpr const char* kTextAllSent = "Files are uploaded to Cloud Storage.";
inline constexpr const char* kTextSomeFailed = "Failed to submit some files.";
inline constexpr const char* kTextAccessCodeReminder =
    "\n\nDo not forget to copy and save Access Code.";

// Added to the end of a run's outcome (after the reminder) when it was cut short.
inline constexpr const char* kTextRunCancelled = "\n\nThe upload was cancelled.";
inline constexpr const char* kTextStoppedAnswering = "\n\nThe Norvane Cloud stopped answering.";

// Why one file did not count as sent (reported per file; the window does not show them).
inline constexpr const char* kReasonUploadFailed = "upload request failed: ";
inline constexpr const char* kReasonRegisterFailed = "registration request failed: ";
// A registration that left without an answer that says what became of it: the service may list
// the file, and sending it again may list it twice.
inline constexpr const char* kReasonRegisterUncertain =
    "registration unanswered, the service may hold the file: ";
inline constexpr const char* kReasonCancelled = "not sent: the upload was cancelled";
inline constexpr const char* kReasonStoppedAnswering =
    "not sent: the Norvane Cloud stopped answering";
// A file the run never reached for another reason (it failed before its first file): the
// cause follows.
inline constexpr const char* kReasonNotSent = "not sent: ";

// While a cancelled run waits for the answers to registrations already sent (takes the count).
inline constexpr const char* kFormatWaitingForRegistrations =
    "Waiting for %d registrations to be answered...";
inline constexpr const char* kReasonHttpStatus = cloudtext::kAnsweredHttp;

// The summary of what a run will send. The kinds of source, the totals line ("%s files, %s":
// the count with thousands separated, the bytes), the question, and what a missing text shows.
inline constexpr const char* kSourceFile = "File";
inline constexpr const char* kSourceFolder = "Folder";
inline constexpr const char* kSourceDicomDir = "DICOMDIR";
inline constexpr const char* kFormatSummaryTotal = "%s files, %s";
inline constexpr const char* kTextSendTheseFiles = "Send these files?";
inline constexpr const char* kFormatNonDicomFiles = "Not DICOM: %s files";
inline constexpr const char* kTextNoName = "(no name)";
inline constexpr const char* kTextNoDescription = "(no description)";
inline constexpr const char* kFormatPatientId = "ID %s";
inline constexpr const char* kFormatBorn = "born %s";
inline constexpr const char* kFormatFileCount = "%s files";
inline constexpr const char* kFormatPatientCount = "%s patients";

// Completing an earlier run: its files that did not go, under its code. The formats take the
// run's service address and the current one, or the run's account (and the one logged in).
inline constexpr const char* kFormatCompleteOtherService =
    "This run went to %s, but the service address is now %s. Set it back to send the missing "
    "files.";
inline constexpr const char* kFormatCompleteLoginNeeded =
    "This run went to the account %s. Log in to it first.";
inline constexpr const char* kFormatCompleteOtherAccount =
    "This run went to the account %s, but %s is logged in. Log in to %s first.";
inline constexpr const char* kTextCompleteChanged = "Changed since the run, not sent: ";
inline constexpr const char* kTextCompleteMissing = "Missing (moved or deleted), not sent: ";
inline constexpr const char* kTextNothingToComplete = "Every file of this run was sent.";
