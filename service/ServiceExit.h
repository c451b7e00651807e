#pragma once

// The service's exit statuses, as its --help lists them.
enum ServiceExit : int {
    kServiceExitOk = 0,
    kServiceExitFailed = 1,  // data folder, database or account could not be used
    kServiceExitUsage = 2,
    kServiceExitPortTaken = 3,   // cannot listen on the address and port
    kServiceExitFolderBusy = 4,  // another service serves from the same data folder
};
