#pragma once

// The window's own fixed texts, spelled exactly as the user sees them. The names of its settings
// are in upload/SettingNames.h, which the command line reads too.

// Asked when the window is closed while an upload runs.
inline constexpr const char* kTextCancelUploadToClose =
    "An upload is running. Cancel it and close the window?";
inline constexpr const char* kTextAboutMenu = "&About Cirrolift...";
inline constexpr const char* kTextAboutDescription =
    "Sends DICOM files to the Norvane Cloud, to a one-off vCD or to your account.";
