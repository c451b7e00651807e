#pragma once

class CancelOnSignal;

// The whole of cirrolift-upload: options, settings, the login, the Upload command, the worker
// and the report, with Ctrl-C caught by `signals` (made first of all, by main). Returns the exit
// status (CliExitCode).
int RunCliUpload(int argc, const char* const* argv, CancelOnSignal& signals);
