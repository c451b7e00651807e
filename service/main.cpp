#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "AddUserCommand.h"
#include "DataFolder.h"
#include "DataStore.h"
#include "ListCommand.h"
#include "Secrets.h"
#include "ServeCommand.h"
#include "ServiceExit.h"
#include "ServiceOptions.h"

#ifndef CIRROLIFT_VERSION
#error "the build names the version"
#endif

// The tests' build of the program (cirrolift-service-testing) takes the fault options the tests
// drive it with; the installed program refuses them.
#ifdef CIRROLIFT_SERVICE_TEST_OPTIONS
constexpr bool kTestOptions = true;
#else
constexpr bool kTestOptions = false;
#endif

int main(int argc, char** argv) {
    // Everything the service makes (database, its journal files, uploads, the lock) is its
    // owner's alone, whatever the folder's mode or the caller's umask.
    umask(077);
    ServiceOptions options;
    std::string error;
    if (!ParseServiceOptions(argc, argv, options, error, kTestOptions)) {
        std::fprintf(stderr, "cirrolift-service: %s\n\n%s", error.c_str(),
                     ServiceUsage(kTestOptions).c_str());
        return kServiceExitUsage;
    }
    if (options.command == ServiceOptions::Command::Help) {
        std::printf("%s", ServiceUsage(kTestOptions).c_str());
        return kServiceExitOk;
    }
    if (options.command == ServiceOptions::Command::Version) {
        std::printf("cirrolift-service %s\n", CIRROLIFT_VERSION);
        return kServiceExitOk;
    }
    if (!InitSecrets()) {
        std::fprintf(stderr, "cirrolift-service: cannot initialise libsodium\n");
        return kServiceExitFailed;
    }
    const std::string dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    // Looking must not make a data folder where there was none.
    if (options.command == ServiceOptions::Command::List &&
        !std::filesystem::exists(dataDir + "/service.db")) {
        std::fprintf(stderr, "cirrolift-service: no service data in %s\n", dataDir.c_str());
        return kServiceExitFailed;
    }
    DataFolder folder;
    DataStore store;
    if (!folder.Prepare(dataDir, error) || !store.Open(folder.database, error)) {
        std::fprintf(stderr, "cirrolift-service: %s\n", error.c_str());
        return kServiceExitFailed;
    }
    if (options.command == ServiceOptions::Command::List) {
        return RunList(store, options.listCode, options.json);
    }
    if (options.command == ServiceOptions::Command::AddUser) {
        return RunAddUser(store, options.userName);
    }
    return RunServe(options, folder, store);
}
