#pragma once

#include "DataFolder.h"
#include "DataStore.h"
#include "ServiceOptions.h"

// Listens and serves until SIGINT or SIGTERM. Returns the process exit code.
int RunServe(const ServiceOptions& options, const DataFolder& folder, DataStore& store);
