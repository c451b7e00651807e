#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "upload/RunRecord.h"
#include "upload/TransferSettings.h"

class CloudSession;
class CUploadStrings;
class UploadReporter;

// One upload: filled by the Upload command, then read by the worker. While the worker runs,
// nobody changes it; the worker itself writes only the strings behind m_pUploadStrings.
struct CUploadJob {
    // Receives every notification of the run (the main window, or the command line).
    UploadReporter* m_pReporter = nullptr;
    // The configured service address, used only to resolve the real address.
    std::string m_strServiceAddress;
    // The front end's access code and real address with their lock; must outlive the worker.
    CUploadStrings* m_pUploadStrings = nullptr;
    // The account's user name for an account upload, empty for a vCD.
    std::string m_strUserName;
    // Sent with every file as "nExpire".
    int32_t m_nExpireDays = -1;
    // Paths in upload order; duplicates stay.
    std::vector<std::string> m_files;
    // The HTTP session the requests go through; null for the program's own.
    CloudSession* m_pSession = nullptr;

    // Files in flight, tries per request and the give-up count, as the front end set them.
    TransferSettings m_transfer = TransferSettings::ForWindow();
    // Set from any thread (the window's Cancel, the command line's Ctrl-C) to stop the run:
    // requests in flight end within a moment and no further file starts. The worker sets it
    // too when it gives up, so that its own requests in flight end the same way.
    std::atomic<bool> m_bCancel{false};
    // Set to stop at once (the command line's second Ctrl-C): registrations still waiting for
    // their answer after a cancel are cut as well, and their files end uncertain.
    std::atomic<bool> m_bAbort{false};

    // The record of the run: the Upload command puts the paths the scan could not read in it;
    // the worker fills the rest as it goes, telling the reporter of every change, and leaves it
    // whole for the front end once the terminated notification has gone.
    RunRecord m_record;
};
