#pragma once

// The window's own fixed texts, spelled exactly as the user sees them. The names of its settings
// are in upload/SettingNames.h, which the command line reads too.

inline constexpr const char* kTextAboutMenu = "&About Cirrolift...";
inline constexpr const char* kTextAboutDescription =
    "Sends DICOM files to the Norvane Cloud, to a one-off vCD or to your account.";
