#include "cli/CliOptions.h"

#include <cstring>

#include "cli/CliTexts.h"
#include "upload/UploadJob.h"

namespace {

struct Flag {
    const char* name;
    bool CliOptions::*member;
};

const Flag kFlags[] = {
    {"--recursive", &CliOptions::recursive},
    {"--dicom-only", &CliOptions::dicomOnly},
    {"--yes", &CliOptions::yes},
    {"--dry-run", &CliOptions::dryRun},
    {"--quiet", &CliOptions::quiet},
    {"--help", &CliOptions::help},
    {"--version", &CliOptions::version},
};

// Where an option's value goes: a plain text, or one that may stay unset.
struct ValueOption {
    const char* name;
    std::string CliOptions::*text;
    std::optional<std::string> CliOptions::*optional;
};

const ValueOption kValueOptions[] = {
    {"--service-url", nullptr, &CliOptions::serviceUrl},
    {"--folder", &CliOptions::folder, nullptr},
    {"--extension", nullptr, &CliOptions::extension},
    {"--file", &CliOptions::file, nullptr},
    {"--dicomdir", &CliOptions::dicomDir, nullptr},
    {"--account", nullptr, &CliOptions::account},
};

// Options whose value is a whole number within a range.
struct NumberOption {
    const char* name;
    int CliOptions::*member;
    int lowest;
    int highest;
};

const NumberOption kNumberOptions[] = {
    {"--parallel", &CliOptions::parallel, kMinParallel, kMaxParallel},
    {"--retries", &CliOptions::retries, 0, kMaxTries - 1},
};

bool ParseNumber(const std::string& text, int lowest, int highest, int& value) {
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    value = std::stoi(text);
    return value >= lowest && value <= highest;
}

// The option's value: after "=", else the next argument (which is then consumed).
bool TakeValue(const std::string& arg, size_t equals, int argc, const char* const* argv, int& i,
               std::string& value) {
    if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        return true;
    }
    if (i + 1 < argc) {
        value = argv[++i];
        return true;
    }
    return false;
}

}  // namespace

bool ParseCliOptions(int argc, const char* const* argv, CliOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        bool known = false;
        for (const Flag& flag : kFlags) {
            if (arg == flag.name) {
                options.*flag.member = true;
                known = true;
            }
        }
        const size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        for (const ValueOption& option : kValueOptions) {
            if (known || name != option.name) {
                continue;
            }
            known = true;
            std::string value;
            if (!TakeValue(arg, equals, argc, argv, i, value)) {
                error = std::string(kCliMissingValue) + option.name;
                return false;
            }
            if (option.text) {
                options.*option.text = value;
            } else {
                options.*option.optional = value;
            }
        }
        for (const NumberOption& option : kNumberOptions) {
            if (known || name != option.name) {
                continue;
            }
            known = true;
            std::string value;
            if (!TakeValue(arg, equals, argc, argv, i, value)) {
                error = std::string(kCliMissingValue) + option.name;
                return false;
            }
            if (!ParseNumber(value, option.lowest, option.highest, options.*option.member)) {
                error = std::string(kCliBadNumber) + option.name + " " + value + " (" +
                        std::to_string(option.lowest) + " to " + std::to_string(option.highest) +
                        ")";
                return false;
            }
        }
        if (!known) {
            const bool looksLikeOption = arg.size() > 1 && arg[0] == '-';
            error = (looksLikeOption ? kCliUnknownOption : kCliUnexpectedArgument) + arg;
            return false;
        }
    }
    return true;
}
