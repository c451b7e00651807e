#pragma once

// A reader that goes away (`cirrolift-upload | head -1`) must not end the program in the middle
// of an upload: after this, a write to a closed pipe fails with EPIPE instead of raising SIGPIPE,
// and the writer decides what to do. Does nothing where there are no such signals.
void IgnoreBrokenPipe();
