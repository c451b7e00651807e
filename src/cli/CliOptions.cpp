#include "cli/CliOptions.h"

#include <cstring>

#include "cli/CliTexts.h"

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
            if (equals != std::string::npos) {
                value = arg.substr(equals + 1);
            } else if (i + 1 < argc) {
                value = argv[++i];
            } else {
                error = std::string(kCliMissingValue) + option.name;
                return false;
            }
            if (option.text) {
                options.*option.text = value;
            } else {
                options.*option.optional = value;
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
