#include <cstdio>

#include "AddUserCommand.h"
#include "DataFolder.h"
#include "DataStore.h"
#include "Secrets.h"
#include "ServeCommand.h"
#include "ServiceOptions.h"

int main(int argc, char** argv) {
    ServiceOptions options;
    std::string error;
    if (!ParseServiceOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "cirrolift-service: %s\n\n%s", error.c_str(), ServiceUsage().c_str());
        return 2;
    }
    if (options.command == ServiceOptions::Command::Help) {
        std::printf("%s", ServiceUsage().c_str());
        return 0;
    }
    if (!InitSecrets()) {
        std::fprintf(stderr, "cirrolift-service: cannot initialise libsodium\n");
        return 1;
    }
    DataFolder folder;
    DataStore store;
    if (!folder.Prepare(options.dataDir.empty() ? DefaultDataDir() : options.dataDir, error) ||
        !store.Open(folder.database, error)) {
        std::fprintf(stderr, "cirrolift-service: %s\n", error.c_str());
        return 1;
    }
    if (options.command == ServiceOptions::Command::AddUser) {
        return RunAddUser(store, options.userName);
    }
    return RunServe(options, folder, store);
}
