#pragma once

// Whether runs are recorded and how long they are kept, as both front ends store and read them.
struct HistorySettings {
    bool enabled = true;
    int days = 30;  // entries whose last activity is older are deleted
};

inline constexpr int kMinHistoryDays = 1;
inline constexpr int kMaxHistoryDays = 365;

// The stored settings, each out-of-range value replaced by its default.
HistorySettings LoadHistorySettings();
void SaveHistorySettings(const HistorySettings& settings);
// days within the limits.
int ClampHistoryDays(int days);
