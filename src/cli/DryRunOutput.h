#pragma once

#include "upload/UploadCommand.h"

// What a dry run prints on standard output: the files in upload order, or with --summary the
// summary of what would be sent; as text, or as JSON with --json.

// The files; one that would fail at once is marked with the reason. A file that the folder
// scan's listing showed as a regular file is not opened to tell.
void PrintDryRunFiles(const UploadCommandResult& command, bool asJson);

// The summary (the command was run with m_bShowSummary).
void PrintDryRunSummary(const UploadSummary& summary, bool asJson);
