#pragma once

#include <string>

// Files that hold access codes and patient file names (reports, the access code for scripts):
// readable by their owner only, and never written through a link that someone else placed.
//
// Writes bytes to path as a whole: into a new temporary file beside it (created exclusively,
// following no link, mode 0600), flushed to disk, then renamed over path, so that a reader sees
// the old file or the new one and never a half. False with the system's reason in error; nothing
// is left behind then.
bool WritePrivateFile(const std::string& path, const std::string& bytes, std::string& error);
