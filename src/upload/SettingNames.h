#pragma once

// The names of the values the program keeps under its settings key (kCirroliftSettingsKey). The
// window reads and writes them; the command line reads the service address and the extension
// the window stored.
inline constexpr const char* kValueAccessURL = "AccessURL";
inline constexpr const char* kValueStorageType = "StorageType";
inline constexpr const char* kValueExtension = "Extension";
inline constexpr const char* kValueRecursive = "Recursive";
inline constexpr const char* kValueIgnoreNonDicom = "IgnoreNonDICOM";
inline constexpr const char* kValueLastUserName = "LastUserName";
inline constexpr const char* kValueParallel = "Transfers";         // the fixed number
inline constexpr const char* kValueTransferMode = "TransferMode";  // "auto" or "fixed"
inline constexpr const char* kValueRetries = "Retries";
// Whether https requests use HTTP/2 where the service offers it (1, or absent) or HTTP/1.1 (0).
inline constexpr const char* kValueHttp2 = "Http2";
// Whether runs are recorded in the history (1) or not (0), and how many days they are kept.
inline constexpr const char* kValueHistory = "History";
inline constexpr const char* kValueHistoryDays = "HistoryDays";
// Whether the summary of what will be sent is shown before every upload (1) or not (0).
inline constexpr const char* kValueShowSummary = "ShowSummary";
// Whether the window empties its source boxes after a run that sent every file (1) or not (0).
inline constexpr const char* kValueClearSources = "ClearSources";
