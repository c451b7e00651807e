#pragma once

#include <cstdint>
#include <string>

#include "upload/RunRecord.h"

// The four notifications the upload worker sends its front end, named as the window registers
// them. Parameters (wParam, lParam):
//   DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG  (files in the job, files sent), or
//                                                  (0, an UploadError code) for a failure
//   DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG          (files in the job, 1-based number of the file
//                                                  about to be sent)
//   DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG               (files in the job, 0)
//   DEVEDAZIDID_UWM_UPDATE_ACCESS_CODE_MSG         (0, 0): a new access code has been stored
enum class UploadMessage : uint32_t {
    DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG,
    DEVEDAZIDID_UWM_ADD_STRING_UPLOAD_MSG,
    DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG,
    DEVEDAZIDID_UWM_UPDATE_ACCESS_CODE_MSG,
};

// The message's registered name, e.g. "DEVEDAZIDID_UWM_SETUP_UPLOAD_MSG".
const char* UploadMessageName(UploadMessage message);

// Failure codes carried in lParam of the terminated message when wParam is 0.
enum UploadError : uint32_t {
    UPLOAD_ERROR_GENERAL = 1,
    UPLOAD_ERROR_CONNECT = 2,
    UPLOAD_ERROR_ACCESS_CODE = 3,
    UPLOAD_ERROR_NO_FILES = 4,
};

// Why a run failed before its first file, told just before its terminated notification.
struct UploadSetupFailure {
    uint32_t nError = UPLOAD_ERROR_GENERAL;  // the code the terminated notification carries
    // The service could not be reached: no answer came, or the real address it gave cannot
    // carry a request. A front end may file this as a failed connection whatever nError says.
    bool bUnreached = false;
    std::string strCause;  // one line, control characters escaped: "connection refused (...)"
    CauseKind causeKind = CauseKind::Other;  // what the person may try about the cause
};

// The receiver of the worker's notifications: the main window, the command line, or a test.
// Every call is made on one of the worker's threads and must return only after the receiver has
// handled it (as SendMessage does): the window marshals it onto its own thread and waits. Several
// files may be in flight on several threads, but the worker never makes two calls at once, and
// makes no call after DEVEDAZIDID_UWM_PROCESS_TERMINATED_UPLOAD_MSG has returned, so the
// receiver may forget the worker and its job from that handler on.
class UploadReporter {
public:
    virtual ~UploadReporter() = default;

    virtual void SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) = 0;

    // Extras beside the four notifications; a receiver may ignore any of them.
    // Bytes of the file numbered index sent so far, of size (both counted over its body part).
    // With several files in flight, calls for different files interleave.
    virtual void OnUploadBytesSent(uint32_t /*index*/, uint64_t /*sent*/, uint64_t /*size*/) {}
    // The run failed before its first file (not when it was cancelled): why.
    virtual void OnUploadSetupFailed(const UploadSetupFailure& /*failure*/) {}
    // The run was cancelled while `count` registrations were on their way: it waits (a few
    // seconds at most) for their answers before it ends.
    virtual void OnRegistrationsPending(uint32_t /*count*/) {}

    // The run record as it fills, for the front ends' lists, reports and the history of runs.
    // The run has begun: its service, destination, start time and its files, none started yet
    // (the access code too, when it already has one).
    virtual void OnRunStarted(const RunRecord& /*record*/) {}
    // The access code the run will use, as soon as it has one.
    virtual void OnRunAccessCode(const std::string& /*code*/) {}
    // The file at `index` (0-based, in the record's files) has ended.
    virtual void OnRunFileEnded(uint32_t /*index*/, const FileRecord& /*file*/) {}
    // The run has ended, just before its terminated notification: the whole record, also after
    // a setup failure (then with no file started).
    virtual void OnRunEnded(const RunRecord& /*record*/) {}
};
