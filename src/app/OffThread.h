#pragma once

#include <functional>

// Runs `work` on a thread of its own and returns once it has finished. Meanwhile the calling
// thread's event loop goes on: windows repaint, timers fire and the upload worker's messages are
// handled, while the user's keys and clicks wait in the queue until the work is done. With
// takeInput they are handled too, for work that the person may stop (the caller disables what
// must not be pressed meanwhile).
void RunOffThread(const std::function<void()>& work, bool takeInput = false);
