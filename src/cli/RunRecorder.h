#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cli/RunReport.h"
#include "upload/UploadReporter.h"

class CUploadStrings;

// Keeps the record of a run for its report while passing every notification on to the printing
// receiver. Like every receiver it is called by one worker thread at a time.
class RunRecorder : public UploadReporter {
public:
    // onCodeKnown is called once with the access code, as soon as the run has one it will use.
    RunRecorder(UploadReporter& printer, const CUploadStrings& strings,
                std::function<void(const std::string&)> onCodeKnown)
        : m_printer(printer), m_strings(strings), m_onCodeKnown(std::move(onCodeKnown)) {}

    // The job's files in upload order, each measured now and counted as not started until it
    // ends.
    void Begin(const std::vector<std::string>& files);

    void SendUploadMessage(UploadMessage message, uint32_t wParam, uint32_t lParam) override;
    void OnUploadFileFinished(const UploadFileResult& result) override;
    void OnUploadBytesSent(uint32_t index, uint64_t sent, uint64_t size) override;
    void OnUploadRunEnded(UploadRunEnd end, uint32_t notStarted) override;
    void OnUploadSetupFailed(const UploadSetupFailure& failure) override;

    const std::vector<ReportedFile>& Files() const { return m_files; }
    // How the run ended, in the report's words; "not started" before any notification.
    const std::string& EndText() const { return m_strEnd; }

private:
    UploadReporter& m_printer;
    const CUploadStrings& m_strings;
    std::function<void(const std::string&)> m_onCodeKnown;
    std::vector<ReportedFile> m_files;
    UploadRunEnd m_end = UploadRunEnd::Completed;
    UploadSetupFailure m_setupFailure;
    std::string m_strEnd = "not started";
};
