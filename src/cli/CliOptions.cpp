#include "cli/CliOptions.h"

#include <getopt.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "cli/CliTexts.h"
#include "upload/UploadJob.h"

namespace {

// What an option does with its value.
enum class Kind { Flag, Count, Text, Optional, List, Number };

struct OptionSpec {
    const char* name;  // without the leading "--"
    char shortName;    // 0 for none
    Kind kind;
    bool CliOptions::*flag = nullptr;
    int CliOptions::*number = nullptr;  // Count and Number
    std::string CliOptions::*text = nullptr;
    std::optional<std::string> CliOptions::*optional = nullptr;
    std::vector<std::string> CliOptions::*list = nullptr;
    int lowest = 0;
    int highest = 0;
};

OptionSpec Flag(const char* name, char shortName, bool CliOptions::*member) {
    OptionSpec spec{name, shortName, Kind::Flag};
    spec.flag = member;
    return spec;
}

OptionSpec Text(const char* name, std::string CliOptions::*member) {
    OptionSpec spec{name, 0, Kind::Text};
    spec.text = member;
    return spec;
}

OptionSpec Optional(const char* name, std::optional<std::string> CliOptions::*member) {
    OptionSpec spec{name, 0, Kind::Optional};
    spec.optional = member;
    return spec;
}

OptionSpec List(const char* name, std::vector<std::string> CliOptions::*member) {
    OptionSpec spec{name, 0, Kind::List};
    spec.list = member;
    return spec;
}

OptionSpec Number(const char* name, char shortName, int CliOptions::*member, int lowest,
                  int highest) {
    OptionSpec spec{name, shortName, Kind::Number};
    spec.number = member;
    spec.lowest = lowest;
    spec.highest = highest;
    return spec;
}

OptionSpec Count(const char* name, char shortName, int CliOptions::*member) {
    OptionSpec spec{name, shortName, Kind::Count};
    spec.number = member;
    return spec;
}

const std::vector<OptionSpec>& Specs() {
    static const std::vector<OptionSpec> specs = {
        Optional("service-url", &CliOptions::serviceUrl),
        List("folder", &CliOptions::folders),
        Flag("recursive", 'r', &CliOptions::recursive),
        Optional("extension", &CliOptions::extension),
        Flag("dicom-only", 0, &CliOptions::dicomOnly),
        List("file", &CliOptions::files),
        Text("dicomdir", &CliOptions::dicomDir),
        Flag("yes", 'y', &CliOptions::yes),
        Optional("account", &CliOptions::account),
        Optional("access-code", &CliOptions::accessCode),
        Optional("access-code-file", &CliOptions::accessCodeFile),
        Optional("resume", &CliOptions::resume),
        Optional("report", &CliOptions::report),
        Flag("json", 0, &CliOptions::json),
        Flag("no-settings", 0, &CliOptions::noSettings),
        Flag("dry-run", 'n', &CliOptions::dryRun),
        Flag("quiet", 'q', &CliOptions::quiet),
        Count("verbose", 'v', &CliOptions::verbose),
        Optional("log-file", &CliOptions::logFile),
        Number("parallel", 'j', &CliOptions::parallel, kMinParallel, kMaxParallel),
        Number("retries", 0, &CliOptions::retries, 0, kMaxTries - 1),
        Flag("help", 'h', &CliOptions::help),
        Flag("version", 'V', &CliOptions::version),
    };
    return specs;
}

bool TakesValue(Kind kind) {
    return kind != Kind::Flag && kind != Kind::Count;
}

// The value getopt_long returns for the spec at `index`: its short letter, else a number past
// every character.
int CodeOf(size_t index) {
    const char shortName = Specs()[index].shortName;
    return shortName ? shortName : 256 + static_cast<int>(index);
}

// ":" first so that a missing value is told apart from an unknown option.
std::string ShortOptions() {
    std::string letters = ":";
    for (const OptionSpec& spec : Specs()) {
        if (spec.shortName) {
            letters += spec.shortName;
            if (TakesValue(spec.kind)) {
                letters += ':';
            }
        }
    }
    return letters;
}

std::vector<option> LongOptions() {
    std::vector<option> table;
    for (size_t i = 0; i < Specs().size(); ++i) {
        const OptionSpec& spec = Specs()[i];
        table.push_back({spec.name, TakesValue(spec.kind) ? required_argument : no_argument,
                         nullptr, CodeOf(i)});
    }
    table.push_back({nullptr, 0, nullptr, 0});
    return table;
}

const OptionSpec* SpecFor(int code) {
    for (size_t i = 0; i < Specs().size(); ++i) {
        if (CodeOf(i) == code) {
            return &Specs()[i];
        }
    }
    return nullptr;
}

std::string Display(const OptionSpec& spec) {
    return std::string("--") + spec.name;
}

bool ParseNumber(const std::string& text, int lowest, int highest, int& value) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoi(text);
    return value >= lowest && value <= highest;
}

// Stores one occurrence; single-valued options may be given once only, since silently keeping
// one of two values would run a script against what its author meant.
bool Store(const OptionSpec& spec, const char* value, std::set<const OptionSpec*>& seen,
           CliOptions& options, std::string& error) {
    const bool single =
        spec.kind == Kind::Text || spec.kind == Kind::Optional || spec.kind == Kind::Number;
    if (single && !seen.insert(&spec).second) {
        error = kCliRepeatedOption + Display(spec);
        return false;
    }
    switch (spec.kind) {
        case Kind::Flag:
            options.*spec.flag = true;
            return true;
        case Kind::Count:
            ++(options.*spec.number);
            return true;
        case Kind::Text:
            options.*spec.text = value;
            return true;
        case Kind::Optional:
            options.*spec.optional = std::string(value);
            return true;
        case Kind::List:
            (options.*spec.list).emplace_back(value);
            return true;
        case Kind::Number:
            if (!ParseNumber(value, spec.lowest, spec.highest, options.*spec.number)) {
                error = std::string(kCliBadNumber) + Display(spec) + " " + value + " (" +
                        std::to_string(spec.lowest) + " to " + std::to_string(spec.highest) + ")";
                return false;
            }
            return true;
    }
    return false;
}

// The option named by the argument getopt_long stopped at, as written up to any "=".
std::string Offending(const char* arg) {
    const std::string text = arg ? arg : "";
    return text.substr(0, text.find('='));
}

std::string WhyRefused(int code, const char* arg) {
    const bool longForm = arg && std::string(arg).rfind("--", 0) == 0;
    if (code == ':') {
        return kCliMissingValue + (longForm ? Offending(arg) : std::string("-") + char(optopt));
    }
    if (!longForm) {
        return kCliUnknownOption + std::string("-") + char(optopt);
    }
    const std::string name = Offending(arg);
    for (const OptionSpec& spec : Specs()) {
        if (name == Display(spec) && !TakesValue(spec.kind)) {
            return kCliUnwantedValue + name;
        }
    }
    return kCliUnknownOption + name;
}

bool HasSources(const CliOptions& options) {
    return !options.folders.empty() || !options.files.empty() || !options.sources.empty() ||
           !options.dicomDir.empty();
}

// Options that cannot go together: a resumed run takes its files and its code from the report.
bool CheckConflicts(const CliOptions& options, std::string& error) {
    const struct {
        bool clash;
        const char* text;
    } rules[] = {
        {options.resume && HasSources(options), kCliResumeWithSources},
        {options.resume && options.accessCode, kCliResumeWithAccessCode},
        {options.resume && options.account, kCliResumeWithAccount},
        {(options.json || options.report) && options.dryRun, kCliReportWithDryRun},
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
    std::vector<char*> args;
    for (std::string& arg : copies) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    const std::string letters = ShortOptions();
    const std::vector<option> longOptions = LongOptions();
    optind = 0;
    opterr = 0;
    std::set<const OptionSpec*> seen;
    for (;;) {
        const int code =
            getopt_long(argc, args.data(), letters.c_str(), longOptions.data(), nullptr);
        if (code == -1) {
            break;
        }
        const OptionSpec* spec = SpecFor(code);
        if (!spec) {
            error = WhyRefused(code, args[optind - 1]);
            return false;
        }
        if (!Store(*spec, optarg, seen, options, error)) {
            return false;
        }
    }
    for (int i = optind; i < argc; ++i) {
        options.sources.emplace_back(args[i]);
    }
    return CheckConflicts(options, error);
}

bool SortSources(CliOptions& options, std::string& error) {
    for (const std::string& path : options.sources) {
        std::string name = std::filesystem::path(path).filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::error_code ignored;
        if (name == "DICOMDIR") {
            if (!options.dicomDir.empty()) {
                error = kCliSecondDicomDir + path;
                return false;
            }
            options.dicomDir = path;
        } else if (std::filesystem::is_directory(path, ignored)) {
            options.folders.push_back(path);
        } else {
            options.files.push_back(path);
        }
    }
    options.sources.clear();
    return true;
}
