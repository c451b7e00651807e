/*
 * Tests three steps of the command line tool: turning arguments into options, sorting bare paths
 * by kind, and reducing several exit statuses to one. The command line table runs each row through
 * the real parser with fresh options, then compares either a one-line text of the options or a
 * part of the error. Path sorting is tested on options filled in by hand and on a temporary
 * folder, because the result depends on what is on disk. The exit status cases need only lists of
 * numbers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CliExitCodes.h"
#include "cli/CliOptions.h"
#include "testkit/TempFolder.h"

namespace {

// Takes the arguments by value, so putting a program name in front leaves the caller's table row
// as it was. The parser has to stop by the count it is given, since no null pointer is added after
// the last argument.
bool Parse(std::vector<const char*> args, CliOptions& options, std::string& error) {
    args.insert(args.begin(), "cirrolift-upload");
    return ParseCliOptions(static_cast<int>(args.size()), args.data(), options, error);
}

// Brackets around each value keep a path with a blank in one piece and show where one value ends:
// sources a and b give "sources=[a][b] ". An empty list adds nothing.
void Names(std::ostringstream& out, const char* name, const std::vector<std::string>& values) {
    if (!values.empty()) {
        out << name << "=";
        for (const std::string& value : values) {
            out << "[" << value << "]";
        }
        out << " ";
    }
}

// An option given an empty value is not the same as one left out: an extension set to "" prints
// "ext=[] ", while an unset one prints nothing.
void Text(std::ostringstream& out, const char* name, const std::optional<std::string>& value) {
    if (value) {
        out << name << "=[" << *value << "] ";
    }
}

// Every field that differs from its default, in one line, so that a case states all it sets.
std::string Summary(const CliOptions& o) {
    // Parts come out in the order of the code below, not that of the command line, and expected
    // texts must follow it: "a -r b --folder c" gives "folders=[c] sources=[a][b] r".
    std::ostringstream out;
    Text(out, "url", o.serviceUrl);
    Names(out, "folders", o.folders);
    Names(out, "files", o.files);
    Names(out, "sources", o.sources);
    // This field is a plain string whose empty value means not given, so it is turned into an
    // optional for Text to leave out.
    Text(out, "dicomdir", o.dicomDir.empty() ? std::nullopt : std::optional(o.dicomDir));
    Text(out, "ext", o.extension);
    Text(out, "account", o.account);
    Text(out, "code", o.accessCode);
    Text(out, "codefile", o.accessCodeFile);
    Text(out, "resume", o.resume);
    Text(out, "resume-run", o.resumeRun);
    Text(out, "report", o.report);
    Text(out, "log", o.logFile);
    Text(out, "ca", o.caFile);
    // Flags print in this order too, so "-rqyn" is expected as "r y n q". The http1.1 entry is the
    // reverse of a setting that is on by default, and thus appears only when HTTP/2 has been
    // turned off.
    const std::pair<const char*, bool> flags[] = {{"r", o.recursive},
                                                  {"dicom-only", o.dicomOnly},
                                                  {"y", o.yes},
                                                  {"json", o.json},
                                                  {"no-settings", o.noSettings},
                                                  {"n", o.dryRun},
                                                  {"summary", o.summary},
                                                  {"history", o.history},
                                                  {"no-history", o.noHistory},
                                                  {"q", o.quiet},
                                                  // as the run's transfer settings take it
                                                  {"http1.1", !o.Transfer().http2},
                                                  {"h", o.help},
                                                  {"V", o.version}};
    for (const auto& flag : flags) {
        if (flag.second) {
            out << flag.first << " ";
        }
    }
    // Zero stands for not given. That is unambiguous because the parser refuses "--expire 0".
    if (o.expire) {
        out << "expire=" << o.expire << " ";
    }
    // A count rather than a flag: "-v -vv --verbose" adds 1, 2 and 1 and prints "v=4".
    if (o.verbose) {
        out << "v=" << o.verbose << " ";
    }
    // The two numbers print together as soon as one leaves its default, so "-j3" also shows
    // "retries=2". "--parallel auto" leaves parallel at 0 and prints neither.
    if (o.parallel != 0 || o.retries != 2) {
        out << "j=" << o.parallel << " retries=" << o.retries << " ";
    }
    // Each part ends in one blank, so the last character is cut to let the table state its texts
    // without it.
    std::string text = out.str();
    return text.empty() ? text : text.substr(0, text.size() - 1);
}

// A command line and what it must give: the summary of the options, or (error set) a part of
// the error's text.
struct ParseCase {
    // Without the program name, which Parse adds.
    std::vector<const char*> args;
    std::string expected;
    // Left out in rows that must parse, so a row of two values is an accepted command line.
    bool error = false;
};

// Accepted rows compare the whole summary, so an option set by mistake fails the row as well. This
// holds only for fields Summary prints: a new option needs an entry there before a row can vouch
// for it.
TEST(CliOptions, CommandLines) {
    // The first "--" ends the options and is dropped, and a later one is an ordinary source: "-r
    // -- --" sets r and leaves "[--]". Shortened names count as their full name, so "--service-url
    // u --serv u" is refused as a repeat.
    const ParseCase cases[] = {
        {{"--service-url", "http://127.0.0.1:9", "--folder=/data/ct", "--recursive", "--extension",
          "", "--dicom-only", "--file", "a b.dcm", "--dicomdir=/cd/DICOMDIR", "--yes", "--account",
          "alice", "--dry-run", "--quiet", "--no-settings", "--log-file", "run.log"},
         "url=[http://127.0.0.1:9] folders=[/data/ct] files=[a b.dcm] dicomdir=[/cd/DICOMDIR] "
         "ext=[] account=[alice] log=[run.log] r dicom-only y no-settings n q"},
        {{"--file", "x"}, "files=[x]"},  // values backed by settings stay unset
        {{"--ca-file", "/etc/private-ca.pem", "--file", "x"}, "files=[x] ca=[/etc/private-ca.pem]"},
        {{"-rqyn"}, "r y n q"},
        {{"-v", "-vv", "--verbose"}, "v=4"},
        {{"-j3"}, "j=3 retries=2"},
        {{"-j", "16", "--retries=0"}, "j=16 retries=0"},
        {{"-j64"}, "j=64 retries=2"},
        {{"--parallel", "auto", "--file", "x"}, "files=[x]"},  // the default, said aloud
        {{"--http1.1", "--file", "x"}, "files=[x] http1.1"},
        {{"--http", "-j2"}, "http1.1 j=2 retries=2"},  // its only name that starts so
        {{"-hV"}, "h V"},
        {{"--ext", "img"}, "ext=[img]"},  // a long name may be shortened while unambiguous
        {{"a", "-r", "b", "--folder", "c"}, "folders=[c] sources=[a][b] r"},
        {{"--", "-r", "--file", "x"}, "sources=[-r][--file][x]"},
        {{"-r", "--", "--"}, "sources=[--] r"},
        {{"--folder", "a", "--folder=b", "--file", "x", "--file", "y"},
         "folders=[a][b] files=[x][y]"},
        {{"-"}, "sources=[-]"},
        // Refused: unknown, missing or unwanted values, numbers out of range.
        {{"--bogus"}, "unrecognized option --bogus", true},
        {{"--bogus=1"}, "unrecognized option --bogus", true},
        {{"-x"}, "unrecognized option -x", true},
        {{"-rx"}, "unrecognized option -x", true},
        {{"--password", "secret"}, "unrecognized option --password", true},
        {{"--folder"}, "requires an argument: --folder", true},
        {{"-j"}, "requires an argument: -j", true},
        {{"--recursive=yes"}, "takes no value: --recursive", true},
        {{"--http1.1=yes"}, "takes no value: --http1.1", true},
        {{"--http2"}, "unrecognized option --http2", true},
        {{"--parallel", "0"}, "--parallel 0 (auto or 1 to 64)", true},
        {{"-j65"}, "--parallel 65", true},
        {{"-jAUTO"}, "--parallel AUTO", true},
        {{"--retries", "-1"}, "--retries -1", true},
        {{"--retries", "two"}, "--retries two", true},
        // A single-valued option given twice is refused, even with the same value.
        {{"--extension", "img", "--extension", "dcm"}, "more than once: --extension", true},
        {{"--account", "a", "--account=a"}, "more than once: --account", true},
        {{"-j2", "--parallel", "3"}, "more than once: --parallel", true},
        {{"--dicomdir", "a", "--dicomdir", "b"}, "more than once: --dicomdir", true},
        {{"--service-url", "u", "--serv", "u"}, "more than once: --service-url", true},
        {{"--log-file", "a", "--log-file", "b"}, "more than once: --log-file", true},
        {{"--report", "a", "--report", "a"}, "more than once: --report", true},
        // Completing a run, and what cannot go with it.
        {{"--resume", "r.json", "--report=new.json", "--access-code-file", "c", "--json"},
         "codefile=[c] resume=[r.json] report=[new.json] json"},
        {{"--access-code", "Q123456789012", "-q", "dir"}, "sources=[dir] code=[Q123456789012] q"},
        {{"--resume", "r.json", "dir"}, "takes its files from the report", true},
        {{"--resume", "r.json", "--file", "x"}, "takes its files from the report", true},
        {{"--resume", "r.json", "--access-code", "Q123456789012"}, "--access-code cannot", true},
        {{"--resume", "r.json", "--account", "alice"}, "--account cannot", true},
        // The history: listing it, completing one of its runs, keeping a run out of it.
        {{"--history", "--json"}, "json history"},
        {{"--resume-run", "latest", "--no-history"}, "resume-run=[latest] no-history"},
        {{"--resume-run", "3", "--account", "alice"}, "--account cannot", true},
        {{"--resume-run", "3", "dir"}, "takes its files from the history", true},
        {{"--resume-run", "3", "--access-code", "Q123456789012"}, "--access-code cannot", true},
        {{"--resume-run", "3", "--resume", "r.json"}, "cannot go together", true},
        {{"--history", "dir"}, "--history lists the history", true},
        {{"--history", "--resume-run", "3"}, "--history lists the history", true},
        {{"--resume-run", "1", "--resume-run", "2"}, "more than once: --resume-run", true},
        // A dry run prints its files or its summary as JSON, but writes no report.
        {{"--json", "-n", "x"}, "sources=[x] json n"},
        {{"-n", "--summary", "--json", "x"}, "sources=[x] json n summary"},
        {{"--summary", "x"}, "--summary goes with --dry-run", true},
        // A vCD's days; an account's files never expire.
        {{"--expire", "7", "x"}, "sources=[x] expire=7"},
        {{"--expire", "0", "x"}, "expire", true},
        {{"--expire=100", "x"}, "expire", true},
        {{"--expire", "7", "--account", "alice", "x"}, "--expire cannot go with --account", true},
        {{"--report", "r.json", "--dry-run", "x"}, "cannot go with --dry-run", true},
    };
    for (const ParseCase& c : cases) {
        // Made anew for each row, so that no value or repeat count carries over from the row
        // before.
        CliOptions options;
        std::string error;
        const bool parsed = Parse(c.args, options, error);
        // Names the row by its first argument in failure messages. An empty row has no first
        // element to read, hence the check.
        SCOPED_TRACE(c.args.empty() ? "" : c.args[0]);
        if (c.error) {
            EXPECT_FALSE(parsed) << Summary(options);
            // Only a part of the message is required, so its remaining wording may change without
            // touching the table.
            EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        } else {
            EXPECT_TRUE(parsed) << error;
            EXPECT_EQ(Summary(options), c.expected);
        }
    }
}

// Only "study", "cd" and "one.dcm" exist on disk. "cd/dicomdir" is never created, yet must be
// taken as the DICOMDIR, so its name decides, in lower case too.
TEST(CliOptions, SourcesAreToldApartByWhatTheyAre) {
    TempFolder tree;
    tree.MakeDir("study");
    tree.WriteFile("one.dcm", "1");
    tree.MakeDir("cd");
    CliOptions options;
    // A file named by its own option is already there; sorted sources must be added after it, not
    // replace it.
    options.files = {"given.dcm"};
    options.sources = {tree.Path("study"), tree.Path("one.dcm"), tree.Path("cd/dicomdir"),
                       tree.Path("missing"), tree.Path("cd")};
    std::string error;
    ASSERT_TRUE(SortSources(options, error)) << error;
    EXPECT_EQ(options.folders, (std::vector<std::string>{tree.Path("study"), tree.Path("cd")}));
    // A path that is not there is a file: it then fails with its own reason.
    EXPECT_EQ(options.files,
              (std::vector<std::string>{"given.dcm", tree.Path("one.dcm"), tree.Path("missing")}));
    EXPECT_EQ(options.dicomDir, tree.Path("cd/dicomdir"));
    // The list must be emptied once sorted, or the same paths would stand in two places.
    EXPECT_TRUE(options.sources.empty());

    // A DICOMDIR already chosen and a second one among the sources must be refused, not silently
    // replaced, and the error has to name the second path.
    CliOptions two;
    two.dicomDir = "/cd/DICOMDIR";
    two.sources = {"/other/DicomDir"};
    EXPECT_FALSE(SortSources(two, error));
    EXPECT_NE(error.find("/other/DicomDir"), std::string::npos);
}

}  // namespace

namespace {

// Together the rows fix a ranking: paths skipped, some failed, report not written, stopped
// answering, cancelled, declined, from lighter to graver. The ranking is not simply the larger
// number, as 42 comes out as kExitSomeFailed. An empty list counts as all sent.
TEST(WinningExitStatus, TheGravestStatusWins) {
    const struct {
        std::initializer_list<int> statuses;
        int winner;
    } cases[] = {
        {{}, kExitAllSent},
        {{kExitAllSent, kExitAllSent}, kExitAllSent},
        {{kExitAllSent, kExitPathsSkipped}, kExitPathsSkipped},
        {{kExitPathsSkipped, kExitSomeFailed}, kExitSomeFailed},
        {{kExitSomeFailed, kExitStoppedAnswering}, kExitStoppedAnswering},
        {{kExitStoppedAnswering, kExitCancelled}, kExitCancelled},
        {{kExitPathsSkipped, kExitCancelled, kExitSomeFailed}, kExitCancelled},
        {{kExitCancelled, kExitDeclined}, kExitDeclined},
        {{kExitNoFiles, kExitPathsSkipped}, kExitNoFiles},
        {{kExitLoginRefused, kExitNoFiles}, kExitNoFiles},
        {{kExitNoAccessCode, kExitNoConnection}, kExitNoConnection},
        {{kExitNoConnection, kExitUsage}, kExitUsage},
        {{kExitSomeFailed, kExitReportNotWritten}, kExitReportNotWritten},
        {{kExitReportNotWritten, kExitStoppedAnswering}, kExitStoppedAnswering},
        {{kExitPathsSkipped, kExitReportNotWritten}, kExitReportNotWritten},
        {{kExitAllSent, 42}, kExitSomeFailed},  // an unknown status never reads as success
    };
    // The rows put the winner first, in the middle or last, so a function that just kept one
    // position would fail.
    for (const auto& c : cases) {
        EXPECT_EQ(WinningExitStatus(c.statuses), c.winner);
    }
}

}  // namespace
