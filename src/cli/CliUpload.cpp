#include "cli/CliUpload.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "cli/CancelOnSignal.h"
#include "cli/CliExitCodes.h"
#include "cli/CliHistory.h"
#include "cli/CliLog.h"
#include "cli/CliOptions.h"
#include "cli/CliReporter.h"
#include "cli/CliSettings.h"
#include "cli/CliTexts.h"
#include "cli/DryRunOutput.h"
#include "cli/PasswordInput.h"
#include "cli/ResumePlan.h"
#include "cli/RunReportWriter.h"
#include "cli/TerminalPrompter.h"
#include "cloud/CloudSession.h"
#include "cloud/CloudTexts.h"
#include "cloud/LoginSession.h"
#include "cloud/RequestBody.h"
#include "history/HistoryReporter.h"
#include "history/HistorySettings.h"
#include "protocol/AnswerRules.h"
#include "support/BrokenPipe.h"
#include "support/Console.h"
#include "support/TextRules.h"
#include "upload/UploadCommand.h"
#include "upload/UploadMessageHandlers.h"
#include "upload/UploadStrings.h"
#include "upload/UploadTexts.h"
#include "upload/UploadWorker.h"

#ifndef CIRROLIFT_DEFAULT_SERVICE_URL
#error "the build names the default service address"
#endif
#ifndef CIRROLIFT_VERSION
#error "the build names the version"
#endif

namespace {

// Under --verbose, what the stored settings decided, on standard error beside the progress, and
// in the log.
void ShowSettingsUsed(const CliSettings& settings, CliLog& log) {
    for (const SettingUsed& setting : settings.used) {
        log.Write(1, kCliStoredSetting + setting.name + ": " + setting.value);
    }
}

// Every request of the run is heard by the log while it lives.
class ObservedSession {
public:
    explicit ObservedSession(CliLog& log) { DefaultCloudSession().SetRequestObserver(&log); }
    ~ObservedSession() { DefaultCloudSession().SetRequestObserver(nullptr); }
    ObservedSession(const ObservedSession&) = delete;
    ObservedSession& operator=(const ObservedSession&) = delete;
};

// Tells the person on the terminal and keeps the line in the log.
void Inform(Prompter& prompter, CliLog& log, const std::string& text) {
    prompter.Inform(text);
    log.Record(text);
}

UploadCommandInput StateFromOptions(const CliOptions& options, const CliSettings& settings,
                                    CUploadStrings& strings) {
    UploadCommandInput state;
    state.m_strAccessURL = settings.serviceUrl;
    state.m_strExtension = settings.extension;
    state.m_moreFolders = options.folders;
    state.m_moreFiles = options.files;
    state.m_strDicomDir = options.dicomDir;
    state.m_bRecursive = options.recursive;
    state.m_bIgnoreNonDicom = options.dicomOnly;
    state.m_bVcdChecked = !options.account.has_value();
    state.m_bShowSummary = options.dryRun && options.summary;
    state.m_strExpire = options.expire != 0 ? std::to_string(options.expire) : std::string();
    state.m_pUploadStrings = &strings;
    return state;
}

int UsageError(const std::string& error) {
    std::fprintf(stderr, "%s: %s\n%s\n", kCliProgramName, error.c_str(), kCliTryHelp);
    return kExitUsage;
}

// Logs the account in as the window's Login does; on success the state is logged in and the
// shared strings hold the real address and the account's access code. A Ctrl-C ends the prompt
// or the login's requests, and the login with kExitCancelled.
int LogIn(const std::string& user, UploadCommandInput& state, Prompter& prompter, CliLog& log,
          const CancelOnSignal& signals) {
    if (user.empty()) {
        prompter.Inform(cloudtext::kEnterUserName);
        return kExitUsage;
    }
    const std::string password = ReadAccountPassword(signals.Flag());
    if (signals.Interrupted()) {
        return kExitCancelled;
    }
    if (password.empty()) {
        prompter.Inform(cloudtext::kEnterPassword);
        return kExitUsage;
    }
    LoginSession session(*state.m_pUploadStrings);
    session.SetCancelFlag(signals.Flag());
    const LoginResult result = session.LogIn(state.m_strAccessURL, user, password);
    if (signals.Interrupted()) {
        return kExitCancelled;
    }
    if (result.unreached) {
        // The window keeps its own texts for these; a script needs the failure filed as what it
        // is: no answer, or one outside 2xx, is no connection, not a refused login.
        Inform(prompter, log, WithCause(kTextErrorConnect, result.cause));
        return kExitNoConnection;
    }
    switch (result.outcome) {
        case LoginOutcome::Accepted:
            state.m_bLoggedIn = true;
            state.m_strUserName = session.UserName();
            return kExitAllSent;
        case LoginOutcome::Refused:
            Inform(prompter, log, result.message);
            return kExitLoginRefused;
        case LoginOutcome::MissingUserName:
        case LoginOutcome::MissingPassword:
            prompter.Inform(result.message);
            return kExitUsage;
        default:
            // The window stays silent when the request itself fails; a script needs a reason.
            prompter.Inform(result.message.empty() ? kTextErrorConnect : result.message);
            return kExitNoConnection;
    }
}

int ExitCodeForRefusal(UploadRefusal refusal) {
    switch (refusal) {
        case UploadRefusal::DicomDirDeclined:
        case UploadRefusal::SummaryDeclined:
            return kExitDeclined;
        case UploadRefusal::NoFiles:
            return kExitNoFiles;
        default:
            return kExitUsage;
    }
}

// Paths the scan could not read, on standard error, so that nobody takes the run for complete.
void ReportSkipped(const std::vector<SkippedPath>& skipped) {
    for (const SkippedPath& path : skipped) {
        std::fprintf(stderr, kCliSkippedFormat, path.strPath.c_str(), path.strReason.c_str());
    }
    std::fflush(stderr);
}

// Logs in for an account upload (a dry run only takes the name). Zero when the state is ready.
int PrepareAccount(const CliOptions& options, UploadCommandInput& state, Prompter& prompter,
                   CliLog& log, const CancelOnSignal& signals) {
    if (!options.account) {
        return kExitAllSent;
    }
    if (!options.dryRun) {
        return LogIn(*options.account, state, prompter, log, signals);
    }
    // A preview gathers exactly what the account upload would, without logging in.
    if (options.account->empty()) {
        prompter.Inform(cloudtext::kEnterUserName);
        return kExitUsage;
    }
    state.m_bLoggedIn = true;
    state.m_strUserName = *options.account;
    return kExitAllSent;
}

// The output of a run that sends: human text on standard output, or on standard error when the
// report takes standard output.
CliOutputSettings OutputFor(const CliOptions& options, bool vcd, CliLog& log) {
    CliOutputSettings output;
    output.out = options.json ? stderr : stdout;
    // The request lines of --verbose go to standard error as they come; a bar redrawn in place
    // on the same terminal would tear them, so verbose output shows progress as lines.
    output.terminal = IsConsoleOutput(output.out) && options.verbose == 0;
    output.log = &log;
    output.quiet = options.quiet;
    output.vcd = vcd;
    return output;
}

// One run that sends files, with everything its report needs.
struct SendingRun {
    const CliOptions& options;
    const CliSettings& settings;
    RunReportWriter& writer;
    CliLog& log;
    CancelOnSignal& signals;
    const ResumePlan* resumed = nullptr;         // the report this run completes, if any
    const HistoryResume* fromHistory = nullptr;  // the run of the history it completes, if any
};

// What the run keeps in the history: nothing with --no-history, else as the stored settings say
// (their defaults under --no-settings).
HistorySettings HistoryFor(const CliOptions& options) {
    HistorySettings settings = options.noSettings ? HistorySettings{} : LoadHistorySettings();
    settings.enabled = settings.enabled && !options.noHistory;
    return settings;
}

void SayHistoryFailure(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kCliProgramName, text.c_str());
    std::fflush(stderr);
}

// A Ctrl-C came before the run began: the report says so, with the files found so far.
int EndCancelled(RunReportWriter& writer, const std::vector<std::string>& files = {}) {
    RunRecord& record = writer.Report().run;
    record.files = RecordsOf(files);
    record.end = RunEnd::Cancelled;
    return kExitCancelled;
}

// Sends the job's files on this thread; Ctrl-C stops it through the job's flag. The report takes
// the worker's record, with the files of the report it completes.
int SendFiles(const SendingRun& run, CUploadJob& job, CliReporter& printer) {
    // The code keeps the expiry it was made with; the files that join it say the same.
    if (run.fromHistory) {
        job.m_nExpireDays = run.fromHistory->entry.record.expireDays;
    } else if (run.resumed) {
        job.m_nExpireDays = run.resumed->previous.run.expireDays;
    }
    job.m_transfer = run.options.Transfer();
    run.signals.HandTo(job.m_bCancel, job.m_bAbort);
    UploadThreadProc(&job);
    run.signals.TakeBack();
    RunRecord& record = run.writer.Report().run;
    const std::string started = record.started;
    record = job.m_record;
    record.started = started;
    if (run.resumed) {
        run.writer.Report().resentUncertain = ResentUncertain(*run.resumed, record.files);
        record.files = MergeResumed(*run.resumed, record.files);
    }
    return printer.ExitCode();
}

int Send(const SendingRun& run) {
    const CliOptions& options = run.options;
    CUploadStrings strings;
    UploadCommandInput state = StateFromOptions(options, run.settings, strings);
    TerminalPrompter prompter(options.yes, stdin, stderr, run.signals.Flag());

    // Checked before any login, so that a call without a source sends nothing at all.
    if (!HasSource(state)) {
        prompter.Inform(kTextNoSource);
        return kExitUsage;
    }
    const int accountStatus = PrepareAccount(options, state, prompter, run.log, run.signals);
    if (run.signals.Interrupted()) {
        return EndCancelled(run.writer);
    }
    if (accountStatus != kExitAllSent) {
        return accountStatus;
    }
    CliReporter printer(OutputFor(options, state.m_bVcdChecked, run.log), strings,
                        [&run](const std::string& code) { run.writer.CodeKnown(code); });
    HistoryReporter history(printer, HistoryFor(options), SayHistoryFailure);
    if (run.fromHistory) {
        history.Complete(run.fromHistory->entry.id, run.fromHistory->plan.toSend);
    }
    // Ctrl-C stops the folder scan at once, as the window's Cancel does.
    state.m_pProgress = run.signals.Gathering();
    UploadCommandResult command = RunUploadCommand(state, history, prompter);
    // A prompt cut by Ctrl-C reads as No: the signal, not the answer, decides.
    if (run.signals.Interrupted()) {
        return EndCancelled(run.writer,
                            command.job ? command.job->m_files : std::vector<std::string>());
    }
    ReportSkipped(command.skipped);
    for (const SkippedPath& path : command.skipped) {
        run.writer.Report().run.unreadable.push_back({path.strPath, path.strReason});
    }
    const int skippedStatus = command.skipped.empty() ? kExitAllSent : kExitPathsSkipped;
    if (!command.Ready()) {
        return WinningExitStatus({ExitCodeForRefusal(command.refusal), skippedStatus});
    }
    if (options.dryRun) {
        if (command.bHasSummary) {
            PrintDryRunSummary(command.summary, options.json);
        } else {
            PrintDryRunFiles(command, options.json);
        }
        return skippedStatus;
    }
    if (options.accessCode) {
        // The worker trusts a code it already holds and asks for none.
        strings.SetAccessCode(*options.accessCode);
    }
    return WinningExitStatus({SendFiles(run, *command.job, printer), skippedStatus});
}

// Takes the files, destination and code of the report a run completes.
void TakeOverResumed(const ResumePlan& plan, CliOptions& options) {
    options.files = plan.toSend;
    // A run that never got a code leaves none: this one then asks for a new one.
    if (!plan.previous.run.accessCode.empty()) {
        options.accessCode = plan.previous.run.accessCode;
    }
    if (!plan.previous.run.account.empty()) {
        options.account = plan.previous.run.account;
    }
}

// Names on standard error the files of a resumed report that are left out; the status they call
// for (some files not sent), or 0.
int NameLeftOut(const ResumePlan& plan, CliLog& log) {
    for (const auto& [paths, reason] : {std::make_pair(&plan.changed, kCliChangedSinceReport),
                                        std::make_pair(&plan.missing, kCliMissingSinceReport)}) {
        for (const std::string& path : *paths) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), reason);
            log.Record(path + ": " + reason);
        }
    }
    std::fflush(stderr);
    return plan.LeftOut() ? kExitSomeFailed : kExitAllSent;
}

// Plans --resume-run and takes over the run's files, destination and code. -1 when the run goes
// ahead, else the exit status: the run is unknown or refused here, or nothing is left to send.
int TakeOverHistoryRun(CliOptions& options, const CliSettings& settings, HistoryResume& resume) {
    std::string error;
    if (!FindHistoryResume(*options.resumeRun, settings.serviceUrl, options.account, resume,
                           error)) {
        std::fprintf(stderr, "%s: %s\n", kCliProgramName, error.c_str());
        return kExitUsage;
    }
    const RunRecord& run = resume.entry.record;
    if (resume.plan.Refused()) {
        std::fprintf(stderr, "%s: %s\n", kCliProgramName, resume.plan.refusalText.c_str());
        return kExitUsage;
    }
    const std::string leftOut = LeftOutText(resume.plan);
    if (!leftOut.empty()) {
        std::fprintf(stderr, "%s\n", EscapeControlChars(leftOut).c_str());
    }
    if (resume.plan.toSend.empty()) {
        std::fprintf(stderr, "%s\n", kTextNothingToComplete);
        return leftOut.empty() ? kExitAllSent : kExitSomeFailed;
    }
    options.files = resume.plan.PathsToSend(run);
    if (!run.accessCode.empty()) {
        options.accessCode = run.accessCode;
    }
    if (!run.account.empty()) {
        options.account = run.account;
    }
    return -1;
}

int Upload(CliOptions& options, CancelOnSignal& signals) {
    std::string error;
    if (!SortSources(options, error) || !CheckSourcesExist(options, error)) {
        return UsageError(error);
    }
    CliLog log(options.verbose);
    if (options.logFile && !log.OpenFile(*options.logFile, error)) {
        std::fprintf(stderr, "%s: %s\n", kCliProgramName, error.c_str());
        return kExitUsage;
    }
    TrustCaFile(DefaultCloudSession(), ChooseCaFile(options.caFile ? *options.caFile : ""));
    // Before any request, the login's too. Like the window's other transfer values, its stored
    // choice is not read here: only --http1.1 turns HTTP/2 off.
    UseHttp2(DefaultCloudSession(), options.Transfer().http2);
    const ObservedSession observed(log);
    const CliSettings settings = ResolveCliSettings(options);
    ShowSettingsUsed(settings, log);
    ResumePlan plan;
    if (options.resume) {
        const bool urlGiven = options.serviceUrl.has_value();
        if (!PlanResume(*options.resume, settings.serviceUrl, urlGiven, plan, error)) {
            std::fprintf(stderr, "%s: %s\n", kCliProgramName, error.c_str());
            return kExitUsage;
        }
        TakeOverResumed(plan, options);
    }
    // Checked after a resumed report gave its code too: a file may have been edited.
    // An access code given on the command line goes into every request as it is: the same rules
    // as for one the service hands out.
    if (options.accessCode && !IsUsableAccessCode(*options.accessCode)) {
        return UsageError(kCliBadAccessCode);
    }
    HistoryResume fromHistory;
    if (options.resumeRun) {
        const int status = TakeOverHistoryRun(options, settings, fromHistory);
        if (status >= 0) {
            return status;
        }
    }
    // A dry run prints JSON of its own (the files or the summary), never a run's report.
    CliOptions reportOptions = options;
    reportOptions.json = options.json && !options.dryRun;
    RunReportWriter writer(reportOptions, settings, CIRROLIFT_VERSION);
    if (!writer.CanWrite(error)) {
        std::fputs(error.c_str(), stderr);
        return kExitUsage;
    }
    if (signals.Interrupted()) {
        return writer.Finish(EndCancelled(writer));
    }
    // Files of the run or report that changed or went missing were left out: not every file is
    // sent.
    int leftOutStatus = fromHistory.plan.changed.empty() && fromHistory.plan.missing.empty()
                            ? kExitAllSent
                            : kExitSomeFailed;
    if (options.resume) {
        leftOutStatus = NameLeftOut(plan, log);
        if (plan.toSend.empty()) {
            if (!plan.LeftOut()) {
                std::fprintf(stderr, "%s\n", kCliNothingToResume);
            }
            RunRecord& record = writer.Report().run;
            writer.Report().resentUncertain = plan.previous.resentUncertain;
            record.realAddress = plan.previous.run.realAddress;
            record.expireDays = plan.previous.run.expireDays;
            record.files = MergeResumed(plan, {});
            record.end = RunEnd::Completed;
            return writer.Finish(leftOutStatus);
        }
    }
    return writer.Finish(WinningExitStatus(
        {Send({options, settings, writer, log, signals, options.resume ? &plan : nullptr,
               options.resumeRun ? &fromHistory : nullptr}),
         leftOutStatus}));
}

}  // namespace

int RunCliUpload(int argc, const char* const* argv, CancelOnSignal& signals) {
    IgnoreBrokenPipe();
    CliOptions options;
    std::string error;
    if (!ParseCliOptions(argc, argv, options, error)) {
        return UsageError(error);
    }
    if (options.help) {
        std::printf(kCliUsage, CIRROLIFT_DEFAULT_SERVICE_URL);
        return kExitAllSent;
    }
    if (options.version) {
        std::printf("%s %s\n", kCliProgramName, CIRROLIFT_VERSION);
        return kExitAllSent;
    }
    if (options.history) {
        return PrintHistory(options.json);
    }
    return Upload(options, signals);
}
