/*
 * Turns the worker's notifications and the run's record into the progress bounds, status lines and
 * messages a front end shows. The functions keep no state between calls and touch no control, so
 * the caller applies what they return. At the end of a run, the form that takes the record starts
 * from the plain form's result and rewrites its message when something was left behind.
 */
#include "upload/UploadMessageHandlers.h"

#include <climits>
#include <cstdio>

#include "support/TextRules.h"
#include "upload/UploadTexts.h"

namespace {

// The two counters go into "%d" as the window's 32-bit values would.
std::string FormatCounts(const char* format, uint32_t first, uint32_t second) {
    // The longest format passed here, kFormatNotSentCount, needs 48 bytes with two 11-character
    // numbers. snprintf would cut a longer text short, not overrun the buffer.
    char text[64];
    std::snprintf(text, sizeof text, format, static_cast<int>(first), static_cast<int>(second));
    return text;
}

}  // namespace

UploadProgressSetup OnUploadSetup(uint32_t total) {
    UploadProgressSetup setup;
    // A bar's bounds are signed 32-bit: a job larger than that simply shows a full bar sooner.
    const uint64_t upper = static_cast<uint64_t>(total) + 1;
    setup.nUpper = upper > INT_MAX ? INT_MAX : static_cast<int>(upper);
    return setup;
}

std::string OnUploadAddString(uint32_t total, uint32_t index) {
    // The notification carries (total, index) but the format wants the index first: total 5, index
    // 2 gives "Sending 2 of 5".
    return FormatCounts(kFormatSending, index, total);
}

std::string RegistrationsPendingText(uint32_t count) {
    char text[96];
    std::snprintf(text, sizeof text, kFormatWaitingForRegistrations, static_cast<int>(count));
    return text;
}

std::string OnUpdateAccessCode(bool vcdChecked, const std::string& accessCode) {
    return vcdChecked ? EscapeControlChars(accessCode) : std::string();
}

std::string UploadRunEndNote(RunEnd end) {
    switch (end) {
        case RunEnd::Cancelled:
            return kTextRunCancelled;
        case RunEnd::StoppedAnswering:
            return kTextStoppedAnswering;
        default:
            break;
    }
    return std::string();
}

std::string FailedFileNote(const std::string& reason) {
    return "  (failed: " + reason + ")";
}

std::string FileNote(const FileRecord& file) {
    switch (file.outcome) {
        case FileOutcome::Sent:
            return std::string();
        case FileOutcome::Failed:
            // rfind from position 0 can match only at the start, so this is a prefix test. "not
            // sent: the upload was cancelled" skips the "failed: " wording and is bracketed as it
            // stands below; an empty reason lacks the prefix and gives "  (failed: )".
            if (file.reason.rfind(kReasonNotSent, 0) != 0) {
                return FailedFileNote(file.reason);
            }
            break;
        default:
            break;
    }
    return "  (" + (file.reason.empty() ? std::string("not sent") : file.reason) + ")";
}

std::string SkippedPathNote(const std::string& reason) {
    return "  (skipped: " + reason + ")";
}

std::string WithCause(const std::string& fixedText, const std::string& cause) {
    return cause.empty() ? fixedText : fixedText + ": " + cause;
}

std::string UploadErrorText(uint32_t code) {
    switch (code) {
        case UPLOAD_ERROR_GENERAL:
            return kTextErrorGeneral;
        case UPLOAD_ERROR_CONNECT:
            return kTextErrorConnect;
        case UPLOAD_ERROR_ACCESS_CODE:
            return kTextErrorAccessCode;
        case UPLOAD_ERROR_NO_FILES:
            return kTextErrorNoFiles;
        default:
            return std::string();
    }
}

UploadTermination OnUploadTerminated(uint32_t wParam, uint32_t lParam, bool vcdChecked) {
    UploadTermination end;
    // A zero total alone does not mean failure: (0, 2) is the connect error, (0, 0) is a
    // completion reading "Sent 0 of 0", and (5, 2) is two files sent of five, not a code.
    if (wParam == 0 && lParam >= UPLOAD_ERROR_GENERAL && lParam <= UPLOAD_ERROR_NO_FILES) {
        end.bFailure = true;
        end.strStatus = kTextError;
        end.strMessage = UploadErrorText(lParam);
        return end;
    }
    end.bAllSent = lParam == wParam;
    end.bReloadControls = true;
    end.strStatus = FormatCounts(kFormatSent, lParam, wParam);
    end.strMessage = end.bAllSent ? kTextAllSent : kTextSomeFailed;
    if (vcdChecked) {
        end.strMessage += kTextAccessCodeReminder;
    }
    return end;
}

UploadTermination OnUploadTerminated(uint32_t wParam, uint32_t lParam, bool vcdChecked,
                                     const RunRecord& record) {
    UploadTermination end = OnUploadTerminated(wParam, lParam, vcdChecked);
    // Unsigned subtraction would wrap to a huge count if more were reported sent than the total,
    // so that case counts as zero.
    const uint32_t notSent = wParam > lParam ? wParam - lParam : 0;
    const auto unread = static_cast<uint32_t>(record.unreadable.size());
    if (end.bFailure || (notSent == 0 && unread == 0)) {
        return end;
    }
    end.bAllSent = false;
    // Assigning drops the plain form's text together with its reminder, which is why the reminder
    // is added again after the count lines. With (5, 5) and one unreadable path the status still
    // reads "Sent 5 of 5", but the message says some files failed.
    end.strMessage = kTextSomeFailed;
    if (notSent > 0) {
        end.strMessage += "\n" + FormatCounts(kFormatNotSentCount, notSent, wParam);
    }
    if (unread > 0) {
        char line[96];
        std::snprintf(line, sizeof line, kFormatUnreadCount, static_cast<int>(unread));
        end.strMessage += std::string("\n") + line;
    }
    if (vcdChecked) {
        end.strMessage += kTextAccessCodeReminder;
    }
    return end;
}
