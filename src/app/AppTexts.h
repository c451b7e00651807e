#pragma once

// The window's own fixed texts, spelled exactly as the user sees them. The names of its settings
// are in upload/SettingNames.h, which the command line reads too.

// Asked when the window is closed while an upload runs.
inline constexpr const char* kTextCancelUploadToClose =
    "An upload is running. Cancel it and close the window?";
inline constexpr const char* kTextAboutMenu = "&About Cirrolift...";
inline constexpr const char* kTextAboutDescription =
    "Sends DICOM files to the Norvane Cloud, to a one-off vCD or to your account.";

// Asked before a vCD's access code on screen goes with the window or the destination, while it
// was neither copied nor kept in the history (the code fills %s).
inline constexpr const char* kFormatCodeNotCopiedClose =
    "The access code %s has not been copied. Close anyway?";
inline constexpr const char* kFormatCodeNotCopiedSwitch =
    "The access code %s has not been copied. Switch anyway?";

// The history dialog.
inline constexpr const char* kTextClearHistory =
    "Clear the whole history? Its access codes cannot be found here again.";

// The choice of the settings' "Simultaneous transfers" that leaves the number to the program.
inline constexpr const char* kTextAutomaticTransfers = "Automatic";
