/*
 * Holds the wording the command line prints as its own. Some texts are whole sentences, some are
 * openings that end in a space so that a value can follow, and some are printf formats, whose
 * conversions must match the caller's arguments in number, order and type. CliReporter shows the
 * last two: it joins kCliAccessCodeLine with the code, and passes kCliNotStartedFormat an unsigned
 * count. The formats end their own line; the other texts leave the line break to whoever prints
 * them.
 */
#pragma once

// The fixed texts of cirrolift-upload that are its own; the upload's texts come from
// upload/UploadTexts.h, so the terminal and the window say the same thing.

inline constexpr const char* kCliProgramName = "cirrolift-upload";

// A printf format too: its one %s, under --service-url, takes the default service address, so a
// percent sign added anywhere else must be doubled. The limits and defaults quoted here are only
// words: the default of --retries, for one, comes from TransferSettings::ForTerminal(), and a
// change there must be repeated here by hand. The last sentence ranks the exit statuses: a
// cancelled run that also has failed files ends with 8, not 1, which is why CliReporter's
// ExitCodeForEnd looks at how the run ended before it looks at whether all was sent.
inline constexpr const char* kCliUsage =
    "Usage: cirrolift-upload [OPTION]... [SOURCE]...\n"
    "Send DICOM files to the Norvane Cloud: folders, files and a DICOMDIR, alone or together.\n"
    "\n"
    "Each SOURCE is a folder, a file, or a path named DICOMDIR (in any case), told apart by what\n"
    "it is. Options and sources may be mixed; \"--\" ends the options. A single-valued option\n"
    "given twice is an error.\n"
    "\n"
    "Sources (at least one; files go in this order: files, folders, DICOMDIR):\n"
    "      --file PATH          send this file as it is named (may be repeated)\n"
    "      --folder DIR         send the folder's files of one extension (may be repeated)\n"
    "  -r, --recursive          also the files of the folders' subfolders\n"
    "      --extension EXT      the extension to take (default: the stored setting, else dcm;\n"
    "                           * and ? are wildcards, an empty EXT or * takes every file)\n"
    "      --dicom-only         take only files that carry the DICOM signature\n"
    "      --dicomdir PATH      send the files a DICOMDIR names, after its patients are confirmed\n"
    "  -y, --yes                confirm the DICOMDIR's patients without asking\n"
    "\n"
    "Destination (default: a new vCD, whose access code is printed):\n"
    "      --account USER       send to USER's account; the password is taken from the\n"
    "                           environment variable CIRROLIFT_PASSWORD, or asked for on the\n"
    "                           terminal; never on the command line\n"
    "      --expire DAYS        the new vCD's files expire after DAYS days (1 to 99; default:\n"
    "                           never); not for an account\n"
    "      --access-code CODE   send into this existing vCD or account code instead of asking\n"
    "                           for a new one\n"
    "      --access-code-file FILE  write the access code to FILE as soon as it is known\n"
    "      --resume REPORT      send the files REPORT does not list as sent, to its destination\n"
    "                           under its access code; refused when REPORT was made against\n"
    "                           another service (unless --service-url is given). Files that\n"
    "                           changed size or went missing since are named and left out.\n"
    "                           The new report replaces REPORT unless --report names another\n"
    "                           file\n"
    "      --resume-run ID      send the files run ID of --history did not send, to its\n"
    "                           destination (an account's password is asked) under its access\n"
    "                           code and expiry; \"latest\" takes the newest run with files not\n"
    "                           sent. Refused when the run went to another service address;\n"
    "                           files that changed size or went missing since are named and\n"
    "                           left out (exit status 1)\n"
    "\n"
    "History:\n"
    "      --history            list the runs kept in the history, newest first (with --json as\n"
    "                           JSON), and exit. Every run that got an access code is kept there\n"
    "                           as it goes: its code (never an account's), its files and how\n"
    "                           each ended, for the days the window's settings say (default 30)\n"
    "      --no-history         keep nothing of this run in the history\n"
    "\n"
    "Reports:\n"
    "      --report FILE        write a JSON report of the run to FILE: every file with its\n"
    "                           outcome (sent, failed, skipped), reason, tries and time, and\n"
    "                           the totals; also when the run is cancelled or the service\n"
    "                           stops answering\n"
    "      --json               print the same report on standard output instead of the text;\n"
    "                           the progress then goes to standard error\n"
    "\n"
    "Reports and the access-code file hold access codes and patient file names: they are made\n"
    "readable by their owner only (mode 0600), written whole through a new temporary file and\n"
    "never through a symbolic link.\n"
    "\n"
    "Other:\n"
    "      --service-url URL    the service address (default: the stored setting, else %s)\n"
    "      --no-settings        ignore the stored settings (service address, extension)\n"
    "  -n, --dry-run            list the files in upload order and send nothing (no login); a\n"
    "                           file that would fail at once is marked with the reason; with\n"
    "                           --json the list is JSON, with each file's size\n"
    "      --summary            with --dry-run: print what would be sent instead of the files:\n"
    "                           each source with its files and bytes, and the patients and\n"
    "                           their studies read from the files' DICOM headers (as JSON\n"
    "                           with --json)\n"
    "  -q, --quiet              no progress and no summary; errors and the access code still show\n"
    "  -v, --verbose            show each request with its URL, status and time, the transport's\n"
    "                           own error text on failure, and the values taken from the stored\n"
    "                           settings; may be repeated\n"
    "      --log-file FILE      write what --verbose shows, with timestamps, to FILE\n"
    "      --ca-file FILE       trust the certificate authorities in this PEM file (default:\n"
    "                           $CURL_CA_BUNDLE, else $SSL_CERT_FILE, else the system's store)\n"
    "      --http1.1            use HTTP/1.1 only, never HTTP/2 (by default an https service\n"
    "                           that offers HTTP/2 takes the files as streams over one\n"
    "                           connection)\n"
    "  -j, --parallel N|auto    send up to N files at once (1 to 64), each over its own\n"
    "                           kept-alive connection or as HTTP/2 streams of one; files are\n"
    "                           registered in the order their uploads finish. auto (the\n"
    "                           default) starts with 4 and finds the number while the files\n"
    "                           go: more while more files per second end sent, up to 64;\n"
    "                           fewer when the rate falls, when requests fail or the service\n"
    "                           answers 429 or 503 (after its Retry-After)\n"
    "      --retries N          try a request again up to N times after a refused or broken\n"
    "                           connection, a stall, or HTTP 408, 429, 500, 502, 503 or 504,\n"
    "                           waiting longer each time (a Retry-After of the service is\n"
    "                           honoured up to 30 s); 0 to 9, default 2 (three tries in all).\n"
    "                           The login is never tried again. When 5 files in a row find the\n"
    "                           service unreachable after their tries, the run gives up: the\n"
    "                           service stopped answering\n"
    "  -h, --help               show this help and exit\n"
    "  -V, --version            show the version and exit\n"
    "\n"
    "Paths the folder scan cannot read (a folder it cannot open, a chain of too many links) are\n"
    "named on standard error as \"PATH: skipped: REASON\"; only regular files are ever sent.\n"
    "\n"
    "The first Ctrl-C (SIGINT or SIGTERM) cancels the run: files in flight are stopped, the rest\n"
    "are not started, and the summary and the failed files are printed; a second one ends the\n"
    "program at once. A reader that goes away (| head -1) stops the printing, not the upload.\n"
    "\n"
    "Exit status: 0 every file sent, 1 some failed, 2 usage error or no source, 3 no connection,\n"
    "4 no access code, 5 no files, 6 login refused, 7 the DICOMDIR's patients declined,\n"
    "8 cancelled, 9 the service stopped answering, 10 every file found was sent but some paths\n"
    "could not be read, 11 the report or the access-code file could not be written. When\n"
    "several apply, the first of 2, 3, 4, 5, 6, 7, 8, 9, 11, 1, 10, 0 wins.\n";

// A path the folder scan could not read (path, reason), and a dry run's file that would fail
// at once (path, reason).
inline constexpr const char* kCliSkippedFormat = "%s: skipped: %s\n";
// The tab parts the path from the note, so a path with spaces in it can still be told from what
// follows.
inline constexpr const char* kCliDryRunFailFormat = "%s\t(would fail: %s)\n";

// After a run that was cut short: how many of its files were never started.
inline constexpr const char* kCliNotStartedFormat = "%u files were not started\n";

// Spells the program's name out instead of using kCliProgramName, as the usage text does, so a new
// name has to be changed in all three places.
inline constexpr const char* kCliTryHelp = "Try 'cirrolift-upload --help' for more information.";
// Has no colon, unlike the openings below: the option follows directly, as in "unrecognized option
// --foo".
inline constexpr const char* kCliUnknownOption = "unrecognized option ";
// For an option that ends the command line with its value still to come, such as a last
// "--report": a long option may take its value from the next argument, and there is none.
inline constexpr const char* kCliMissingValue = "option requires an argument: ";
// Names no range, so the person has to look it up in the usage text: 1 to 99 for --expire, 0 to 9
// for --retries.
inline constexpr const char* kCliBadNumber = "a whole number is needed: ";
// Apart from kCliBadNumber because --parallel takes a word as well as a number. The numbers run
// from 1 to 64, which leaves 0 free to mean "auto" in CliOptions::parallel.
inline constexpr const char* kCliBadParallel = "\"auto\" or a whole number is needed: ";
// The word --parallel accepts in place of a number. kCliBadParallel and the usage text quote it
// for themselves, so the three must change together.
inline constexpr const char* kCliParallelAuto = "auto";
// For a plain switch written with "=", such as "--json=yes".
inline constexpr const char* kCliUnwantedValue = "option takes no value: ";
// Concerns single-valued options, where a second value would leave it unclear which one counts.
// --file, --folder and -v are meant to be repeated.
inline constexpr const char* kCliRepeatedOption = "option given more than once: ";
// CliOptions has room for one DICOMDIR path only, so a second one, say a source named DICOMDIR
// beside a --dicomdir, is refused rather than put in place of the first.
inline constexpr const char* kCliSecondDicomDir = "only one DICOMDIR can be sent at a time: ";
// Meant for a mistake in the call, before anything is sent. A link whose target is gone does not
// count as one: the run itself reports why it cannot be read.
inline constexpr const char* kCliNoSuchSource = "no such file or folder: ";  // then the path
// Before anything is sent: the report or the access-code file could not be made where it goes.
inline constexpr const char* kCliCannotWriteFormat = "%s: %s cannot be written: %s\n";
// The report already settles which files go, namely those it does not list as sent, so a source
// named beside it would have no clear meaning.
inline constexpr const char* kCliResumeWithSources =
    "--resume takes its files from the report: name no sources";
// Two codes could point to two places, while a resumed run has to add to the one its first part
// went to.
inline constexpr const char* kCliResumeWithAccessCode =
    "--resume takes the access code from the report: --access-code cannot go with it";
// An account named here could differ from the report's destination and split one upload over two
// places.
inline constexpr const char* kCliResumeWithAccount =
    "--resume takes the destination from the report: --account cannot go with it";
// Same rule as for --resume, worded apart so that the message names the option the person typed
// and where its files come from.
inline constexpr const char* kCliResumeRunWithSources =
    "--resume-run takes its files from the history: name no sources";
// The run's entry in the history brings its own code; an account's code is never kept there, and
// such a run asks for the password instead.
inline constexpr const char* kCliResumeRunWithAccessCode =
    "--resume-run takes the access code from the history: --access-code cannot go with it";
// Only the account's name is settled by the history. Its password is not, and is still asked for.
inline constexpr const char* kCliResumeRunWithAccount =
    "--resume-run takes the destination from the history: --account cannot go with it";
// Each brings its own files, destination and access code, so there is no way to honour both.
inline constexpr const char* kCliResumeTwice = "--resume and --resume-run cannot go together";
// Covers --resume and --resume-run as well as sources, because listing ends the program before any
// run could begin.
inline constexpr const char* kCliHistoryWithRun =
    "--history lists the history and sends nothing: name no sources and no run to resume";
// Only the file is refused: --json does go with a dry run, and prints its list as JSON.
inline constexpr const char* kCliReportWithDryRun =
    "a dry run sends nothing to report: --report cannot go with --dry-run";
// Expiry belongs to a new vCD. Leaving --expire out is not the same as giving 0, which lies
// outside 1 to 99; the 0 in CliOptions::expire stands for "not given".
inline constexpr const char* kCliExpireWithAccount =
    "an account's files do not expire: --expire cannot go with --account";
// The summary is another form of the dry run's output, in place of its list of files, so it has
// nothing to change in a real run.
inline constexpr const char* kCliSummaryWithoutDryRun = "--summary goes with --dry-run";
// By this wording "ABCD1234" will do, "ABCD123" is one character short, and "ABCD 1234" fails for
// its space although it is long enough.
inline constexpr const char* kCliBadAccessCode =
    "an access code is at least 8 printable characters, without spaces";

// A file the run was asked to write that could not be (program, what, path, reason).
inline constexpr const char* kCliNotWrittenFormat = "%s: %s could not be written: %s: %s\n";
// Files of a resumed report that are left out, named on standard error ("PATH: REASON") and
// kept in the new report with the reason.
inline constexpr const char* kCliChangedSinceReport = "changed size since the report was made";
// Names both causes because a path that is gone does not tell which of them happened.
inline constexpr const char* kCliMissingSinceReport = "missing: moved or deleted since the report";
// A resumed report whose files were all sent already.
inline constexpr const char* kCliNothingToResume = "Every file of the report was sent already.";

// --history's table (id, started, destination, access code, sent of total, end).
inline constexpr const char* kCliHistoryRowFormat = "%-6s %-20s %-14s %-14s %-10s %s\n";
// --resume-run's word for the newest run with files not sent, and why it finds none.
inline constexpr const char* kCliLatestRun = "latest";
// Ends in a colon and a space for the rejected word to follow. It quotes "latest" for itself, so
// it has to change along with kCliLatestRun.
inline constexpr const char* kCliBadRunNumber =
    "--resume-run takes a run number from --history, or latest: ";
// The number follows directly, as in "no run in the history is numbered 42". Here the value is a
// proper number, only one that no kept run has, unlike the case of kCliBadRunNumber.
inline constexpr const char* kCliNoSuchRun = "no run in the history is numbered ";
// The answer to "latest" when each kept run sent all its files. It holds for an empty history too,
// and takes no value after it.
inline constexpr const char* kCliNoUnsentRun = "no run in the history has files that were not sent";

// Under --verbose, each value taken from the stored settings (name, value).
inline constexpr const char* kCliStoredSetting = "Stored setting ";  // then "NAME: VALUE"

// CliReporter puts the code after this and writes the line even under --quiet, so scripts may be
// looking for these exact words. The same line goes to the log.
inline constexpr const char* kCliAccessCodeLine = "Access code: ";
// Has no line break, so the cursor waits on the same line.
inline constexpr const char* kCliPasswordPrompt = "Password: ";
// Goes after a question. By custom the capital N marks "no" as the answer taken when none is
// typed; --yes avoids the question altogether.
inline constexpr const char* kCliConfirmSuffix = " [y/N] ";
// An environment variable rather than an option, because a command line can commonly be read by
// other users in the list of processes. The usage text quotes the name, and scripts set it, so
// renaming it breaks them.
inline constexpr const char* kCliPasswordVariable = "CIRROLIFT_PASSWORD";
