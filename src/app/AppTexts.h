#pragma once

// The window's own fixed texts and the names of its settings, spelled exactly as the user and
// the settings store see them.

inline constexpr const char* kTextAboutMenu = "&About Cirrolift...";
inline constexpr const char* kTextAboutDescription =
    "Sends DICOM files to the Norvane Cloud, to a one-off vCD or to your account.";

// Values under the settings key.
inline constexpr const char* kValueAccessURL = "AccessURL";
inline constexpr const char* kValueStorageType = "StorageType";
inline constexpr const char* kValueExtension = "Extension";
inline constexpr const char* kValueRecursive = "Recursive";
inline constexpr const char* kValueIgnoreNonDicom = "IgnoreNonDICOM";
inline constexpr const char* kValueLastUserName = "LastUserName";
