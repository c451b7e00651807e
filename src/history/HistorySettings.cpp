/*
 * Keeps the two recording settings under the current user's settings key, limiting the number of
 * days both when it is read and when it is written.
 */
#include "history/HistorySettings.h"

#include <algorithm>

#include "support/LxRegistry.h"
#include "upload/SettingNames.h"

HistorySettings LoadHistorySettings() {
    HistorySettings settings;
    CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
    settings.enabled = registry.ReadNumber(kValueHistory, 1) != 0;
    // Missing values fall back to the struct's 30 days. A stored 0 or 400 fails the range check
    // and also leaves 30, whereas saving 400 stores 365.
    const uint32_t days = registry.ReadNumber(kValueHistoryDays, settings.days);
    if (days >= kMinHistoryDays && days <= kMaxHistoryDays) {
        settings.days = static_cast<int>(days);
    }
    return settings;
}

void SaveHistorySettings(const HistorySettings& settings) {
    CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
    registry.WriteNumber(kValueHistory, settings.enabled ? 1 : 0);
    registry.WriteNumber(kValueHistoryDays, static_cast<uint32_t>(ClampHistoryDays(settings.days)));
}

int ClampHistoryDays(int days) {
    return std::clamp(days, kMinHistoryDays, kMaxHistoryDays);
}
