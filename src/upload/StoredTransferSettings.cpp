/*
 * Loads and saves the transfer settings under the current user's settings key. Limits are applied
 * in both directions, through the setters on loading and through Clamped on saving.
 */
#include "upload/StoredTransferSettings.h"

#include <cstdint>
#include <string>

#include "support/LxRegistry.h"
#include "upload/SettingNames.h"

TransferSettings LoadTransferSettings(const TransferSettings& defaults) {
    CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    // Starting from a copy matters for giveUpAfter, which is not stored and so keeps the default.
    TransferSettings settings = defaults;
    settings.mode = TransferSettings::ModeFromName(
        registry.ReadString(kValueTransferMode, TransferSettings::ModeName(defaults.mode)));
    settings.SetParallel(static_cast<int>(
        registry.ReadNumber(kValueParallel, static_cast<uint32_t>(defaults.parallel))));
    // The stored number is retries, not tries: a stored 3 gives 4 tries, and 50 is held to 9,
    // giving 10.
    settings.SetRetries(static_cast<int>(
        registry.ReadNumber(kValueRetries, static_cast<uint32_t>(defaults.Retries()))));
    settings.http2 = registry.ReadNumber(kValueHttp2, defaults.http2 ? 1u : 0u) != 0;
    return settings;
}

void SaveTransferSettings(const TransferSettings& settings) {
    CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    registry.WriteString(kValueTransferMode, TransferSettings::ModeName(settings.mode));
    registry.WriteNumber(kValueParallel, static_cast<uint32_t>(settings.Clamped().parallel));
    // Clamping comes before the cast: with tries at 0, Retries() would be -1 and turn into a huge
    // unsigned number.
    registry.WriteNumber(kValueRetries, static_cast<uint32_t>(settings.Clamped().Retries()));
    registry.WriteNumber(kValueHttp2, settings.http2 ? 1u : 0u);
}
