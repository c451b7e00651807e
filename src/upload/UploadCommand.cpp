/*
 * Checks a request to upload, collects its files into a new job and, if wanted, has the person
 * confirm a summary. Refusals that need no scan come first, then single files, folders and the
 * DICOMDIR are gathered, each noted as a range of the job's list. The summary walks those ranges
 * afterwards. The outcome is returned as an UploadCommandResult; the job in it is prepared but not
 * started here.
 */
#include "upload/UploadCommand.h"

#include "studymodel/DicomDirSource.h"
#include "support/Prompter.h"
#include "upload/ExpireDays.h"
#include "upload/FileExamination.h"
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

std::unique_ptr<CUploadJob> NewJob(const UploadCommandInput& state, UploadReporter& owner,
                                   int32_t expireDays) {
    auto job = std::make_unique<CUploadJob>();
    // The job is given the address of the reporter, so the reporter must outlive the job's use of
    // it.
    job->m_pReporter = &owner;
    job->m_strServiceAddress = state.m_strAccessURL;
    job->m_pUploadStrings = state.m_pUploadStrings;
    // A vCD upload carries no user name but has an expiry; an account upload is the reverse.
    job->m_strUserName = state.m_bVcdChecked ? std::string() : state.m_strUserName;
    job->m_nExpireDays = state.m_bVcdChecked ? expireDays : kNoExpiry;
    return job;
}

// One source's files within the job's list, for the summary.
struct GatheredSource {
    SourceKind kind;
    std::string path;
    // Positions in the job's list, `end` not included. They stay valid when the list grows and
    // moves in memory, which pointers to its elements would not.
    std::size_t begin;
    std::size_t end;
};

// Appends a source's files to the job and notes which they are.
class Gathering {
public:
    // The job must already be in `result`, because its file list is bound here by reference.
    Gathering(UploadCommandInput& state, UploadCommandResult& result)
        : m_state(state), m_result(result), m_files(result.job->m_files) {}

    void AddFile(const std::string& path) {
        const std::size_t begin = m_files.size();
        m_files.push_back(path);
        Note(SourceKind::File, path, begin, false);
    }

    // The person asked to stop, from another thread.
    bool Stopped() const {
        // Without a progress object there is nobody to ask, so the scan runs to its end.
        return m_state.m_pProgress != nullptr && m_state.m_pProgress->Stopped();
    }

    void AddFolder(const std::string& folder) {
        const std::size_t begin = m_files.size();
        ScanExtras extras;
        extras.skipped = &m_result.skipped;
        // Files are examined during the scan only when a summary will follow; Summarize then asks
        // the same examiner.
        extras.examiner = m_state.m_bShowSummary ? &m_examiner : nullptr;
        extras.listedRegular = &m_result.listedRegular;
        extras.progress = m_state.m_pProgress;
        ScanFolder(m_files, folder, m_state, extras);
        // The source is recorded directly rather than through Note, since ScanFolder has been
        // handed listedRegular and the progress object itself.
        m_sources.push_back({SourceKind::Folder, folder, begin, m_files.size()});
    }

    // False when the person declined the DICOMDIR's patients.
    bool AddDicomDir(const std::string& dicomDir, Prompter& prompter) {
        const std::size_t begin = m_files.size();
        bool accepted = true;
        // With a summary to come, the DICOMDIR's files are added without a question here, as the
        // person confirms everything at once later. The result is then always true.
        if (m_state.m_bShowSummary) {
            AppendDicomDirFiles(m_files, dicomDir);
        } else {
            accepted = AddDicomDirFiles(m_files, dicomDir, prompter);
        }
        Note(SourceKind::DicomDir, dicomDir, begin, false);
        return accepted;
    }

    // The summary of every source; false when the person stopped it on the way.
    bool Summarize(UploadSummary& summary) {
        UploadSummaryBuilder builder;
        for (const GatheredSource& source : m_sources) {
            builder.BeginSource(source.kind, source.path);
            for (std::size_t i = source.begin; i < source.end; ++i) {
                // Asked before each file, so a stop takes effect between two files. `summary` is
                // assigned only after the last one and stays untouched on a stop.
                if (Stopped()) {
                    return false;
                }
                builder.AddFile(m_examiner.FactsOf(m_files[i]));
            }
        }
        summary = builder.Take();
        return true;
    }

private:
    // Call it after the files are appended, with `begin` taken before, or the range comes out
    // empty.
    void Note(SourceKind kind, const std::string& path, std::size_t begin, bool regular) {
        m_sources.push_back({kind, path, begin, m_files.size()});
        // Keeps one flag per listed file: with 3 flags present and 2 files added, it grows to 5
        // and only the new two get `regular`.
        m_result.listedRegular.resize(m_files.size(), regular);
        if (m_state.m_pProgress != nullptr) {
            m_state.m_pProgress->Found(m_files.size() - begin);
        }
    }

    UploadCommandInput& m_state;
    UploadCommandResult& m_result;
    std::vector<std::string>& m_files;
    HeaderExaminer m_examiner;
    std::vector<GatheredSource> m_sources;
};

}  // namespace

bool HasSource(const UploadCommandInput& state) {
    // Only looks for text in the fields; whether a path exists shows during gathering.
    return !state.m_strFolder.empty() || !state.m_strFile.empty() || !state.m_strDicomDir.empty() ||
           !state.m_moreFiles.empty() || !state.m_moreFolders.empty();
}

// Nothing goes, and no box is shown: the person who stopped it knows.
UploadCommandResult Cancelled(UploadCommandResult result) {
    result.refusal = UploadRefusal::Cancelled;
    result.strStatus = kTextScanCancelled;
    return result;
}

// From the point where the job is created, a refused result still carries it, so callers must go
// by `refusal` and not by whether there is a job.
UploadCommandResult RunUploadCommand(UploadCommandInput& state, UploadReporter& owner,
                                     Prompter& prompter, UploadCommandView& view) {
    UploadCommandResult result;
    result.strStatus = kTextStarting;

    // This check comes before anything is cleared, so a second request leaves the access code and
    // the list of the running upload alone.
    if (state.m_bUploadRunning) {
        // The running worker's next notification replaces "Starting..." in the status line.
        prompter.Inform(kTextUploadRunning);
        result.refusal = UploadRefusal::UploadRunning;
        return result;
    }
    if (!HasSource(state)) {
        return Refuse(std::move(result), UploadRefusal::NoSource, kTextNoSource, prompter);
    }
    int32_t expireDays = kNoExpiry;
    // The expiry text is read only for a vCD; otherwise a bad value there does not matter and the
    // days stay at kNoExpiry.
    if (state.m_bVcdChecked && !ParseExpireDays(state.m_strExpire, expireDays)) {
        return Refuse(std::move(result), UploadRefusal::BadExpiry, kTextExpireRange, prompter);
    }
    if (state.m_bVcdChecked) {
        // Every vCD upload asks the service for a code of its own.
        state.m_pUploadStrings->SetAccessCode(std::string());
        view.ClearAccessCode();
    } else if (!state.m_bLoggedIn) {
        return Refuse(std::move(result), UploadRefusal::NotLoggedIn, kTextLoginFirst, prompter);
    }

    result.job = NewJob(state, owner, expireDays);
    view.ClearUploadList();
    // A reference to the job's own list, so it shows what the gathering adds.
    const std::vector<std::string>& files = result.job->m_files;
    Gathering gathering(state, result);
    if (!state.m_strFile.empty()) {
        gathering.AddFile(state.m_strFile);
    }
    for (const std::string& file : state.m_moreFiles) {
        gathering.AddFile(file);
    }
    if (!state.m_strFolder.empty()) {
        gathering.AddFolder(state.m_strFolder);
    }
    for (const std::string& folder : state.m_moreFolders) {
        gathering.AddFolder(folder);
    }
    // Done ahead of the stop check, so a cancelled result also lists the folder paths that could
    // not be read.
    for (const SkippedPath& path : result.skipped) {
        result.job->m_record.unreadable.push_back({path.strPath, path.strReason});
    }
    if (gathering.Stopped()) {
        return Cancelled(std::move(result));
    }
    // A No ends the command only if nothing else was gathered; with files from other sources the
    // upload goes on with those.
    if (!state.m_strDicomDir.empty() && !gathering.AddDicomDir(state.m_strDicomDir, prompter) &&
        files.empty()) {
        // The person has just said No: nothing more to tell them.
        result.refusal = UploadRefusal::DicomDirDeclined;
        return result;
    }
    // A stop during the DICOMDIR step has to be caught before the empty-list check, or the person
    // would be told that no files were found.
    if (gathering.Stopped()) {
        return Cancelled(std::move(result));
    }
    if (files.empty()) {
        return Refuse(std::move(result), UploadRefusal::NoFiles, kTextNoFilesFound, prompter);
    }
    if (state.m_bShowSummary) {
        if (!gathering.Summarize(result.summary)) {
            return Cancelled(std::move(result));
        }
        // Set before the question, so a declined result still has its summary.
        result.bHasSummary = true;
        if (!view.ConfirmSummary(result.summary)) {
            result.refusal = UploadRefusal::SummaryDeclined;
        }
    }
    return result;
}

UploadCommandResult RunUploadCommand(UploadCommandInput& state, UploadReporter& owner,
                                     Prompter& prompter) {
    // The plain base view stands in for callers with no window, and lives until the call returns.
    UploadCommandView nothingShown;
    return RunUploadCommand(state, owner, prompter, nothingShown);
}
