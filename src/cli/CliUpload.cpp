#include "cli/CliUpload.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/CancelOnSignal.h"
#include "cli/CliExitCodes.h"
#include "cli/CliOptions.h"
#include "cli/CliReporter.h"
#include "cli/CliSettings.h"
#include "cli/CliTexts.h"
#include "cli/PasswordInput.h"
#include "cli/TerminalPrompter.h"
#include "cloud/CloudTexts.h"
#include "cloud/LoginSession.h"
#include "cloud/RequestBody.h"
#include "upload/UploadCommand.h"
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

// Under --verbose, what the stored settings decided, on standard error beside the progress.
void ShowSettingsUsed(const CliOptions& options, const CliSettings& settings) {
    if (options.verbose == 0) {
        return;
    }
    for (const SettingUsed& setting : settings.used) {
        std::fprintf(stderr, kCliStoredSettingFormat, setting.name.c_str(), setting.value.c_str());
    }
    std::fflush(stderr);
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
    state.m_pUploadStrings = &strings;
    return state;
}

int UsageError(const std::string& error) {
    std::fprintf(stderr, "%s: %s\n%s\n", kCliProgramName, error.c_str(), kCliTryHelp);
    return kExitUsage;
}

// Logs the account in as the window's Login does; on success the state is logged in and the
// shared strings hold the real address and the account's access code.
int LogIn(const std::string& user, UploadCommandInput& state, Prompter& prompter) {
    if (user.empty()) {
        prompter.Inform(cloudtext::kEnterUserName);
        return kExitUsage;
    }
    const std::string password = ReadAccountPassword();
    if (password.empty()) {
        prompter.Inform(cloudtext::kEnterPassword);
        return kExitUsage;
    }
    LoginSession session(*state.m_pUploadStrings);
    const LoginResult result = session.LogIn(state.m_strAccessURL, user, password);
    switch (result.outcome) {
        case LoginOutcome::Accepted:
            state.m_bLoggedIn = true;
            state.m_strUserName = session.UserName();
            return kExitAllSent;
        case LoginOutcome::Refused:
            prompter.Inform(result.message);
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

// The files in upload order; one that would fail at once is marked with the reason.
void PrintDryRun(const std::vector<std::string>& files) {
    for (const std::string& path : files) {
        const std::string why = WhyNotSendable(path);
        if (why.empty()) {
            std::printf("%s\n", path.c_str());
        } else {
            std::printf(kCliDryRunFailFormat, path.c_str(), why.c_str());
        }
    }
}

int Upload(CliOptions& options) {
    std::string error;
    if (!SortSources(options, error)) {
        return UsageError(error);
    }
    CUploadStrings strings;
    const CliSettings settings = ResolveCliSettings(options);
    ShowSettingsUsed(options, settings);
    UploadCommandInput state = StateFromOptions(options, settings, strings);
    TerminalPrompter prompter(options.yes);
    CancelOnSignal signals;

    // Checked before any login, so that a call without a source sends nothing at all.
    if (!HasSource(state)) {
        prompter.Inform(kTextNoSource);
        return kExitUsage;
    }
    if (options.account) {
        if (options.dryRun) {
            // A preview gathers exactly what the account upload would, without logging in.
            if (options.account->empty()) {
                prompter.Inform(cloudtext::kEnterUserName);
                return kExitUsage;
            }
            state.m_bLoggedIn = true;
            state.m_strUserName = *options.account;
        } else if (const int status = LogIn(*options.account, state, prompter)) {
            return status;
        }
    }

    CliOutputSettings output;
    output.terminal = ::isatty(STDOUT_FILENO) == 1;
    output.quiet = options.quiet;
    output.vcd = state.m_bVcdChecked;
    CliReporter reporter(output, strings);
    UploadCommandResult command = RunUploadCommand(state, reporter, prompter);
    ReportSkipped(command.skipped);
    const int skippedStatus = command.skipped.empty() ? kExitAllSent : kExitPathsSkipped;
    if (!command.Ready()) {
        return WinningExitStatus({ExitCodeForRefusal(command.refusal), skippedStatus});
    }
    CUploadJob& job = *command.job;
    if (options.dryRun) {
        PrintDryRun(job.m_files);
        return skippedStatus;
    }
    reporter.MeasureFiles(job.m_files);
    job.m_nParallel = options.parallel;
    job.m_nTries = options.retries + 1;
    // The command line has nothing else to do meanwhile: the worker runs on this thread, and
    // Ctrl-C stops it through the job's flag.
    signals.SetRunFlag(&job.m_bCancel);
    UploadThreadProc(&job);
    signals.SetRunFlag(nullptr);
    return WinningExitStatus({reporter.ExitCode(), skippedStatus});
}

}  // namespace

int RunCliUpload(int argc, const char* const* argv) {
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
    return Upload(options);
}
