#include "upload/UploadCommand.h"

#include "studymodel/DicomDirSource.h"
#include "support/Prompter.h"
#include "upload/UploadStrings.h"
#include "upload/UploadTexts.h"

namespace {

// A refusal the person is told about: a box with the text, and the same text in the status line.
UploadCommandResult Refuse(UploadCommandResult result, UploadRefusal refusal, const char* text,
                           Prompter& prompter) {
    prompter.Inform(text);
    result.refusal = refusal;
    result.strStatus = text;
    return result;
}

std::unique_ptr<CUploadJob> NewJob(const UploadCommandInput& state, UploadReporter& owner) {
    auto job = std::make_unique<CUploadJob>();
    job->m_pReporter = &owner;
    job->m_strServiceAddress = state.m_strAccessURL;
    job->m_pUploadStrings = state.m_pUploadStrings;
    job->m_strUserName = state.m_bVcdChecked ? std::string() : state.m_strUserName;
    job->m_nExpireDays = -1;
    return job;
}

}  // namespace

bool HasSource(const UploadCommandInput& state) {
    return !state.m_strFolder.empty() || !state.m_strFile.empty() || !state.m_strDicomDir.empty() ||
           !state.m_moreFiles.empty() || !state.m_moreFolders.empty();
}

UploadCommandResult RunUploadCommand(UploadCommandInput& state, UploadReporter& owner,
                                     Prompter& prompter, UploadCommandView& view) {
    UploadCommandResult result;
    result.strStatus = kTextStarting;

    if (state.m_bUploadRunning) {
        // The running worker's next notification replaces "Starting..." in the status line.
        prompter.Inform(kTextUploadRunning);
        result.refusal = UploadRefusal::UploadRunning;
        return result;
    }
    if (!HasSource(state)) {
        return Refuse(std::move(result), UploadRefusal::NoSource, kTextNoSource, prompter);
    }
    if (state.m_bVcdChecked) {
        // Every vCD upload asks the service for a code of its own.
        state.m_pUploadStrings->SetAccessCode(std::string());
        view.ClearAccessCode();
    } else if (!state.m_bLoggedIn) {
        return Refuse(std::move(result), UploadRefusal::NotLoggedIn, kTextLoginFirst, prompter);
    }

    result.job = NewJob(state, owner);
    view.ClearUploadList();
    std::vector<std::string>& files = result.job->m_files;
    if (!state.m_strFile.empty()) {
        files.push_back(state.m_strFile);
    }
    files.insert(files.end(), state.m_moreFiles.begin(), state.m_moreFiles.end());
    if (!state.m_strFolder.empty()) {
        ScanFolder(files, state.m_strFolder, state, &result.skipped);
    }
    for (const std::string& folder : state.m_moreFolders) {
        ScanFolder(files, folder, state, &result.skipped);
    }
    if (!state.m_strDicomDir.empty() && !AddDicomDirFiles(files, state.m_strDicomDir, prompter) &&
        files.empty()) {
        // The person has just said No: nothing more to tell them.
        result.refusal = UploadRefusal::DicomDirDeclined;
        return result;
    }
    if (files.empty()) {
        return Refuse(std::move(result), UploadRefusal::NoFiles, kTextNoFilesFound, prompter);
    }
    return result;
}

UploadCommandResult RunUploadCommand(UploadCommandInput& state, UploadReporter& owner,
                                     Prompter& prompter) {
    UploadCommandView nothingShown;
    return RunUploadCommand(state, owner, prompter, nothingShown);
}
