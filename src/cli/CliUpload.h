#pragma once

// The whole of cirrolift-upload: options, settings, the login, the Upload command, the worker
// and the report. Returns the exit status (CliExitCode).
int RunCliUpload(int argc, const char* const* argv);
