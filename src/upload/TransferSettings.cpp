#include "upload/TransferSettings.h"

#include <algorithm>

TransferSettings TransferSettings::ForWindow() {
    return TransferSettings{1, 3, 5};
}

TransferSettings TransferSettings::ForTerminal() {
    return TransferSettings{4, 3, 5};
}

void TransferSettings::SetRetries(int retries) {
    tries = std::clamp(retries, kMinRetries, kMaxRetries) + 1;
}

void TransferSettings::SetParallel(int count) {
    parallel = std::clamp(count, kMinParallel, kMaxParallel);
}

TransferSettings TransferSettings::Clamped() const {
    TransferSettings clamped;
    clamped.parallel = std::clamp(parallel, kMinParallel, kMaxParallel);
    clamped.tries = std::clamp(tries, kMinTries, kMaxTries);
    clamped.giveUpAfter = std::max(giveUpAfter, 0);
    return clamped;
}
