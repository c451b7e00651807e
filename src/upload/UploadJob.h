#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
};
