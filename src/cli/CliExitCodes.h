#pragma once

#include <initializer_list>

// cirrolift-upload's exit status, for scripts.
enum CliExitCode : int {
    kExitAllSent = 0,
    kExitSomeFailed = 1,  // also a run that ended for no known reason
    kExitUsage = 2,       // a usage error or no source (an empty user name or password included)
    kExitNoConnection = 3,
    kExitNoAccessCode = 4,
    kExitNoFiles = 5,
    kExitLoginRefused = 6,
    kExitDeclined = 7,           // the DICOMDIR's patients were declined and nothing else was found
    kExitCancelled = 8,          // Ctrl-C (SIGINT or SIGTERM) stopped the run
    kExitStoppedAnswering = 9,   // the service stopped answering and the run gave up
    kExitPathsSkipped = 10,      // every file found was sent, but some paths could not be read
    kExitReportNotWritten = 11,  // the report (or the access-code file) could not be written
};

// The status that wins when several apply: the first of 2, 3, 4, 5, 6, 7, 8, 9, 11, 1, 10, 0. A
// script learns the gravest thing first: nothing could start, then the run was cut short, then
// its record is missing (a resume would start blind), then files failed, then paths were never
// considered.
int WinningExitStatus(std::initializer_list<int> statuses);
