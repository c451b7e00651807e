#include <cstdio>

#include "AddUserCommand.h"
#include "DataFolder.h"
#include "DataStore.h"
#include "Secrets.h"
#include "ServeCommand.h"
#include "ServiceExit.h"
#include "ServiceOptions.h"

#ifndef CIRROLIFT_VERSION
#error "the build names the version"
#endif

int main(int argc, char** argv) {
    ServiceOptions options;
    std::string error;
    if (!ParseServiceOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "cirrolift-service: %s\n\n%s", error.c_str(), ServiceUsage().c_str());
        return kServiceExitUsage;
    }
    if (options.command == ServiceOptions::Command::Help) {
        std::printf("%s", ServiceUsage().c_str());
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
    DataFolder folder;
    DataStore store;
    if (!folder.Prepare(options.dataDir.empty() ? DefaultDataDir() : options.dataDir, error) ||
        !store.Open(folder.database, error)) {
        std::fprintf(stderr, "cirrolift-service: %s\n", error.c_str());
        return kServiceExitFailed;
    }
    if (options.command == ServiceOptions::Command::AddUser) {
        return RunAddUser(store, options.userName);
    }
    return RunServe(options, folder, store);
}
