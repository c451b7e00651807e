/*
 * Picks one exit status out of several by its place in a precedence table, where the earlier place
 * wins whatever the number.
 */
#include "cli/CliExitCodes.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr int kPrecedence[] = {
    kExitUsage,      kExitNoConnection,     kExitNoAccessCode,
    kExitNoFiles,    kExitLoginRefused,     kExitDeclined,
    kExitCancelled,  kExitStoppedAnswering, kExitReportNotWritten,
    kExitSomeFailed, kExitPathsSkipped,     kExitAllSent,
};

// The status's place in the table; a status outside it counts as "some failed", never success.
std::ptrdiff_t Rank(int& status) {
    const auto* at = std::find(std::begin(kPrecedence), std::end(kPrecedence), status);
    if (at == std::end(kPrecedence)) {
        status = kExitSomeFailed;
        return Rank(status);
    }
    return at - std::begin(kPrecedence);
}

}  // namespace

int WinningExitStatus(std::initializer_list<int> statuses) {
    int winner = kExitAllSent;
    for (int status : statuses) {
        // Given 1 and 8, place 6 (8) beats place 9 (1). Rank takes a reference, so an unlisted
        // status has become 1 before it is stored.
        if (Rank(status) < Rank(winner)) {
            winner = status;
        }
    }
    return winner;
}
