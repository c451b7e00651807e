#pragma once

// cirrolift-upload's exit status, for scripts.
enum CliExitCode : int {
    kExitAllSent = 0,
    kExitSomeFailed = 1,  // also a run that ended for no known reason
    kExitUsage = 2,       // a usage error or no source (an empty user name or password included)
    kExitNoConnection = 3,
    kExitNoAccessCode = 4,
    kExitNoFiles = 5,
    kExitLoginRefused = 6,
    kExitDeclined = 7,  // the DICOMDIR's patients were declined and nothing else was found
};
