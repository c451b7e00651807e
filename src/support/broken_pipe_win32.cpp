#include "support/BrokenPipe.h"

// Windows raises no signal for a write to a closed pipe: the write fails and the writer decides.
void IgnoreBrokenPipe() {}
