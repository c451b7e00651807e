/*
 * Settles the service address and the file extension from three places. For each, Resolve takes
 * the command line's value, then the stored setting, then the fallback. Only a value that came
 * from the store is added to `used`, which both calls share.
 */
#include "cli/CliSettings.h"

#include <optional>

#include "cli/CliOptions.h"
#include "scan/FolderScan.h"
#include "support/LxRegistry.h"
#include "upload/SettingNames.h"

#ifndef CIRROLIFT_DEFAULT_SERVICE_URL
#error "the build names the default service address"
#endif

namespace {

// A stored text never holds a line break, so this default tells "not stored" apart.
constexpr const char* kNotStored = "\n";

std::string Resolve(const std::optional<std::string>& given, CLxRegistry* stored, const char* name,
                    const char* fallback, std::vector<SettingUsed>& used) {
    // Tests whether the option was given, not its text: an empty --extension still beats a stored
    // one.
    if (given) {
        return *given;
    }
    if (stored) {
        const std::string value = stored->ReadString(name, kNotStored);
        // A setting stored as an empty text differs from the marker, so it is used and listed.
        if (value != kNotStored) {
            used.push_back({name, value});
            return value;
        }
    }
    return fallback;
}

}  // namespace

CliSettings ResolveCliSettings(const CliOptions& options) {
    std::optional<CLxRegistry> settings;
    if (!options.noSettings) {
        settings.emplace(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    }
    // Null under --no-settings, which makes Resolve pass over the store.
    CLxRegistry* stored = settings ? &*settings : nullptr;
    CliSettings resolved;
    resolved.serviceUrl = Resolve(options.serviceUrl, stored, kValueAccessURL,
                                  CIRROLIFT_DEFAULT_SERVICE_URL, resolved.used);
    resolved.extension =
        Resolve(options.extension, stored, kValueExtension, kDefaultExtension, resolved.used);
    return resolved;
}
