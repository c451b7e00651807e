#pragma once

#include <functional>

// Runs `work` on a thread of its own and returns once it has finished. Meanwhile the calling
// thread's event loop goes on: windows repaint, timers fire and the upload worker's messages are
// handled, while the user's keys and clicks wait in the queue until the work is done.
void RunOffThread(const std::function<void()>& work);
