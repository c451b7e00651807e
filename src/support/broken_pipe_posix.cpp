/*
 * Ignores SIGPIPE process-wide, so writing to a closed pipe fails with EPIPE.
 */
#include <csignal>

#include "support/BrokenPipe.h"

void IgnoreBrokenPipe() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, nullptr);
}
