/*
 * Turns the command line into CliOptions, driven by one table of rules. The table yields both the
 * short letters and the long names for getopt_long; the code that comes back leads to the same
 * rule again, whose member pointer says where the value goes. ParseCliOptions runs first and
 * leaves plain arguments in sources, SortSources then deals them out to folders, files and
 * dicomDir, and CheckSourcesExist looks only at those three, so it has to come last. Parsing uses
 * getopt's global variables, so only one thread may parse at a time.
 */
#include "cli/CliOptions.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "cli/CliTexts.h"
#include "support/FileSystem.h"
#include "upload/ExpireDays.h"

namespace {

// What an option does with its value.
enum class Kind { Flag, Count, Text, Optional, List, Number, Parallel };

// Of the member pointers only the one that belongs to the kind is set and the others stay null.
// Store chooses the pointer by kind, so a new kind needs its builder, its case in Store and its
// answer in TakesValue.
struct OptionRule {
    const char* name;  // without the leading "--"
    char shortName;    // 0 for none
    Kind kind;
    bool CliOptions::*flag = nullptr;
    int CliOptions::*number = nullptr;  // Count and Number
    std::string CliOptions::*text = nullptr;
    std::optional<std::string> CliOptions::*optional = nullptr;
    std::vector<std::string> CliOptions::*list = nullptr;
    // Both limits are allowed values; only Number and Parallel use them.
    int lowest = 0;
    int highest = 0;
};

OptionRule Flag(const char* name, char shortName, bool CliOptions::*member) {
    OptionRule rule{name, shortName, Kind::Flag};
    rule.flag = member;
    return rule;
}

OptionRule Text(const char* name, std::string CliOptions::*member) {
    OptionRule rule{name, 0, Kind::Text};
    rule.text = member;
    return rule;
}

// Unlike Text, this keeps "not given" apart from "given as empty": --account "" still sets the
// option, and the conflict checks count it.
OptionRule Optional(const char* name, std::optional<std::string> CliOptions::*member) {
    OptionRule rule{name, 0, Kind::Optional};
    rule.optional = member;
    return rule;
}

// May be given repeatedly; the values are kept in the order of the command line.
OptionRule List(const char* name, std::vector<std::string> CliOptions::*member) {
    OptionRule rule{name, 0, Kind::List};
    rule.list = member;
    return rule;
}

// ParseNumber reads three digits at most, so a highest value above 999 could not be reached.
OptionRule Number(const char* name, char shortName, int CliOptions::*member, int lowest,
                  int highest) {
    OptionRule rule{name, shortName, Kind::Number};
    rule.number = member;
    rule.lowest = lowest;
    rule.highest = highest;
    return rule;
}

// "auto" (stored as 0) or a number of files in flight within the limits.
OptionRule Parallel(const char* name, char shortName, int CliOptions::*member) {
    // Built as a Number for the limits, then given its own kind so that Store tries "auto" before
    // the digits.
    OptionRule rule = Number(name, shortName, member, TransferSettings::kMinParallel,
                             TransferSettings::kMaxParallel);
    rule.kind = Kind::Parallel;
    return rule;
}

OptionRule Count(const char* name, char shortName, int CliOptions::*member) {
    OptionRule rule{name, shortName, Kind::Count};
    rule.number = member;
    return rule;
}

const std::vector<OptionRule>& Rules() {
    // Built once and never changed afterwards. CodeOf depends on the positions staying fixed, and
    // SpecFor and the set of options already seen hold addresses of these elements.
    static const std::vector<OptionRule> specs = {
        Optional("service-url", &CliOptions::serviceUrl),
        List("folder", &CliOptions::folders),
        Flag("recursive", 'r', &CliOptions::recursive),
        Optional("extension", &CliOptions::extension),
        Flag("dicom-only", 0, &CliOptions::dicomOnly),
        List("file", &CliOptions::files),
        Text("dicomdir", &CliOptions::dicomDir),
        Flag("yes", 'y', &CliOptions::yes),
        Optional("account", &CliOptions::account),
        Number("expire", 0, &CliOptions::expire, kMinExpireDays, kMaxExpireDays),
        Optional("access-code", &CliOptions::accessCode),
        Optional("access-code-file", &CliOptions::accessCodeFile),
        Optional("resume", &CliOptions::resume),
        Optional("resume-run", &CliOptions::resumeRun),
        Flag("history", 0, &CliOptions::history),
        Flag("no-history", 0, &CliOptions::noHistory),
        Optional("report", &CliOptions::report),
        Flag("json", 0, &CliOptions::json),
        Flag("no-settings", 0, &CliOptions::noSettings),
        Flag("dry-run", 'n', &CliOptions::dryRun),
        Flag("summary", 0, &CliOptions::summary),
        Flag("quiet", 'q', &CliOptions::quiet),
        Count("verbose", 'v', &CliOptions::verbose),
        Optional("log-file", &CliOptions::logFile),
        Optional("ca-file", &CliOptions::caFile),
        Flag("http1.1", 0, &CliOptions::http11),
        Parallel("parallel", 'j', &CliOptions::parallel),
        Number("retries", 0, &CliOptions::retries, TransferSettings::kMinRetries,
               TransferSettings::kMaxRetries),
        Flag("help", 'h', &CliOptions::help),
        Flag("version", 'V', &CliOptions::version),
    };
    return specs;
}

// Both the short letters and the long table ask this, so the two spellings of an option agree on
// whether a value follows.
bool TakesValue(Kind kind) {
    return kind != Kind::Flag && kind != Kind::Count;
}

// The value getopt_long returns for the rule at `index`: its short letter, else a number past
// every character.
int CodeOf(size_t index) {
    // Examples: "service-url" at index 0 has no letter and gets 256, "folder" at index 1 gets 257,
    // while "recursive" gets 'r'. Starting at 256 keeps the numbers clear of the letters and of
    // getopt's ':' and '?'.
    const char shortName = Rules()[index].shortName;
    return shortName ? shortName : 256 + static_cast<int>(index);
}

// ":" first so that a missing value is told apart from an unknown option.
std::string ShortOptions() {
    std::string letters = ":";
    for (const OptionRule& rule : Rules()) {
        if (rule.shortName) {
            letters += rule.shortName;
            if (TakesValue(rule.kind)) {
                letters += ':';
            }
        }
    }
    return letters;
}

std::vector<option> LongOptions() {
    std::vector<option> table;
    for (size_t i = 0; i < Rules().size(); ++i) {
        const OptionRule& rule = Rules()[i];
        table.push_back({rule.name, TakesValue(rule.kind) ? required_argument : no_argument,
                         nullptr, CodeOf(i)});
    }
    // getopt_long finds the end of the table by this entry of zeros.
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

// Null for ':' and '?', which getopt_long returns for an argument it refuses; that is how the
// parser notices an error. No rule may therefore take either character as its letter.
const OptionRule* SpecFor(int code) {
    for (size_t i = 0; i < Rules().size(); ++i) {
        if (CodeOf(i) == code) {
            return &Rules()[i];
        }
    }
    return nullptr;
}

std::string Display(const OptionRule& rule) {
    return std::string("--") + rule.name;
}

bool ParseNumber(const std::string& text, int lowest, int highest, int& value) {
    // The length limit keeps stoi from overflowing, and the digits test refuses signs, blanks and
    // an empty value. "007" passes as 7, "+5" does not.
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoi(text);
    // The value is already stored when the range test fails, so a caller must not use it after
    // false.
    return value >= lowest && value <= highest;
}

// Stores one occurrence; single-valued options may be given once only, since silently keeping
// one of two values would run a script against what its author meant.
bool Store(const OptionRule& rule, const char* value, std::set<const OptionRule*>& seen,
           CliOptions& options, std::string& error) {
    const bool single = rule.kind == Kind::Text || rule.kind == Kind::Optional ||
                        rule.kind == Kind::Number || rule.kind == Kind::Parallel;
    // The set holds rules, not spellings, so "-j 2 --parallel 4" counts as a repeat. Flags, counts
    // and lists skip the test and may recur.
    if (single && !seen.insert(&rule).second) {
        error = kCliRepeatedOption + Display(rule);
        return false;
    }
    switch (rule.kind) {
        case Kind::Flag:
            options.*rule.flag = true;
            return true;
        case Kind::Count:
            // Each occurrence adds one, so -vv and "-v --verbose" both raise the number by two.
            ++(options.*rule.number);
            return true;
        case Kind::Text:
            options.*rule.text = value;
            return true;
        case Kind::Optional:
            options.*rule.optional = std::string(value);
            return true;
        case Kind::List:
            (options.*rule.list).emplace_back(value);
            return true;
        case Kind::Number:
            if (!ParseNumber(value, rule.lowest, rule.highest, options.*rule.number)) {
                error = std::string(kCliBadNumber) + Display(rule) + " " + value + " (" +
                        std::to_string(rule.lowest) + " to " + std::to_string(rule.highest) + ")";
                return false;
            }
            return true;
        case Kind::Parallel:
            if (std::string(value) == kCliParallelAuto) {
                // Transfer() reads 0 as "no fixed number" and leaves the terminal's own mode in
                // place.
                options.*rule.number = 0;
                return true;
            }
            if (!ParseNumber(value, rule.lowest, rule.highest, options.*rule.number)) {
                error = std::string(kCliBadParallel) + Display(rule) + " " + value + " (" +
                        kCliParallelAuto + " or " + std::to_string(rule.lowest) + " to " +
                        std::to_string(rule.highest) + ")";
                return false;
            }
            return true;
    }
    return false;
}

// The option named by the argument getopt_long stopped at, as written up to any "=".
std::string Offending(const char* arg) {
    // "--folder=/data" gives "--folder". Without a "=" find returns npos and the whole argument is
    // kept.
    const std::string text = arg ? arg : "";
    return text.substr(0, text.find('='));
}

// A long option is named from the argument itself, a short one from optopt, where getopt leaves
// the letter, as several letters may share one argument.
std::string WhyRefused(int code, const char* arg) {
    const bool longForm = arg && std::string(arg).rfind("--", 0) == 0;
    if (code == ':') {
        return kCliMissingValue + (longForm ? Offending(arg) : std::string("-") + char(optopt));
    }
    if (!longForm) {
        return kCliUnknownOption + std::string("-") + char(optopt);
    }
    const std::string name = Offending(arg);
    // getopt_long answers '?' both for an unknown name and for a value given to a flag. The table
    // tells them apart: "--yes=1" is cut to "--yes", which is a flag, so the value is reported as
    // unwanted; "--nosuch=1" matches nothing and is an unknown option.
    for (const OptionRule& rule : Rules()) {
        if (name == Display(rule) && !TakesValue(rule.kind)) {
            return kCliUnwantedValue + name;
        }
    }
    return kCliUnknownOption + name;
}

// Looks at the plain arguments as well as the named options, because the conflict check runs
// before SortSources has dealt them out.
bool HasSources(const CliOptions& options) {
    return !options.folders.empty() || !options.files.empty() || !options.sources.empty() ||
           !options.dicomDir.empty();
}

// Options that cannot go together: a resumed run takes its files and its code from the report
// or the history.
bool CheckConflicts(const CliOptions& options, std::string& error) {
    // The first clash in the table gives the message, so the order matters: --resume with both a
    // file and --resume-run is told about the file. The optionals are tested for being given, not
    // for their content, and an expire of 0 counts as not given.
    const struct {
        bool clash;
        const char* text;
    } rules[] = {
        {options.resume && HasSources(options), kCliResumeWithSources},
        {options.resume && options.accessCode, kCliResumeWithAccessCode},
        {options.resume && options.account, kCliResumeWithAccount},
        {options.resumeRun && HasSources(options), kCliResumeRunWithSources},
        {options.resumeRun && options.accessCode, kCliResumeRunWithAccessCode},
        {options.resumeRun && options.account, kCliResumeRunWithAccount},
        {options.resume && options.resumeRun, kCliResumeTwice},
        {options.history && (HasSources(options) || options.resume || options.resumeRun),
         kCliHistoryWithRun},
        {options.report && options.dryRun, kCliReportWithDryRun},
        {options.summary && !options.dryRun, kCliSummaryWithoutDryRun},
        {options.expire != 0 && options.account, kCliExpireWithAccount},
    };
    for (const auto& rule : rules) {
        if (rule.clash) {
            error = rule.text;
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& error) {
    // getopt_long reorders its array, so it gets a copy; 0 makes it start afresh.
    std::vector<std::string> copies(argv, argv + argc);
    // These pointers lead into the strings in copies, which must therefore stay unchanged in
    // number until the plain arguments have been stored.
    std::vector<char*> args;
    for (std::string& arg : copies) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    const std::string letters = ShortOptions();
    const std::vector<option> longOptions = LongOptions();
    optind = 0;
    // Turns off getopt's own messages; the reason is returned in error instead.
    opterr = 0;
    std::set<const OptionRule*> seen;
    for (;;) {
        // The last argument may be null because the returned code alone identifies the rule.
        const int code =
            getopt_long(argc, args.data(), letters.c_str(), longOptions.data(), nullptr);
        if (code == -1) {
            break;
        }
        const OptionRule* rule = SpecFor(code);
        if (!rule) {
            error = WhyRefused(code, args[optind - 1]);
            return false;
        }
        if (!Store(*rule, optarg, seen, options, error)) {
            return false;
        }
    }
    // getopt_long has moved the plain arguments behind the options by now: "a.dcm -r b.dcm" leaves
    // a.dcm and b.dcm from optind on. Whatever follows "--" is here too.
    for (int i = optind; i < argc; ++i) {
        options.sources.emplace_back(args[i]);
    }
    return CheckConflicts(options, error);
}

// Deals the plain arguments out by name first, then by what is on disk. A second DICOMDIR is
// refused even when the first came from --dicomdir. On failure the paths before it have already
// been moved while sources is still full, so the options should not be sorted again.
bool SortSources(CliOptions& options, std::string& error) {
    for (const std::string& path : options.sources) {
        std::string name = LastPathPart(path);
        // The name matches in any letter case, so "/media/cd/dicomdir" is found. The unsigned char
        // matters because toupper is undefined for the negative values a plain char can hold.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (name == "DICOMDIR") {
            if (!options.dicomDir.empty()) {
                error = kCliSecondDicomDir + path;
                return false;
            }
            options.dicomDir = path;
        } else if (IsFolder(path)) {
            options.folders.push_back(path);
        } else {
            // A path that does not exist is no folder and lands here too; CheckSourcesExist then
            // names it.
            options.files.push_back(path);
        }
    }
    // Emptied so that no path is held twice and a further call changes nothing.
    options.sources.clear();
    return true;
}

// Stops at the first path that is missing, in the order folders, files, DICOMDIR.
bool CheckSourcesExist(const CliOptions& options, std::string& error) {
    std::vector<std::string> named = options.folders;
    named.insert(named.end(), options.files.begin(), options.files.end());
    if (!options.dicomDir.empty()) {
        named.push_back(options.dicomDir);
    }
    for (const std::string& path : named) {
        if (!PathExists(path)) {
            error = kCliNoSuchSource + path;
            return false;
        }
    }
    return true;
}

// Starts from the terminal's defaults and changes the mode only for a number given: "-j 4" sets 4
// and Fixed, while 0 keeps the default mode. Retries and the HTTP version are always taken from
// the options.
TransferSettings CliOptions::Transfer() const {
    TransferSettings transfer = TransferSettings::ForTerminal();
    if (parallel > 0) {
        transfer.SetParallel(parallel);
        transfer.mode = TransferMode::Fixed;
    }
    transfer.SetRetries(retries);
    transfer.http2 = !http11;
    return transfer;
}
