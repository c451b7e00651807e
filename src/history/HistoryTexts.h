#pragma once

// Every fixed text of the history of runs, spelled exactly as the person sees it. The window and
// the command line both take them from here.

// Said once per run when the history cannot be written; the upload goes on. Followed by the
// reason.
inline constexpr const char* kTextHistoryNotWritten = "The history could not be written: ";
// The history cannot be read (listing, completing, clearing). Followed by the reason.
inline constexpr const char* kTextHistoryNotRead = "The history could not be read: ";
inline constexpr const char* kTextHistoryNoFolder = "no folder for the program's data is known";

// How a destination and an end read in the lists.
inline constexpr const char* kTextHistoryVcd = "vCD";
inline constexpr const char* kFormatHistorySentOf = "%u of %u";
inline constexpr const char* kTextHistoryRunning = "running or interrupted";
inline constexpr const char* kTextHistoryEmpty = "The history is empty.";
