#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "support/UnfinishedFiles.h"

namespace {

// A few files at most are written at once (the report, the access-code file, the log). Each slot
// is claimed, filled and only then marked noted, so that a signal handler never reads a path
// half-copied.
enum SlotState { kFree, kFilling, kNoted };
struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {};
};
constexpr int kSlots = 8;
Slot g_slots[kSlots];

}  // namespace

int NoteUnfinishedFile(const std::string& tempPath) {
    if (tempPath.size() >= PATH_MAX) {
        return -1;
    }
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (g_slots[i].state.compare_exchange_strong(expected, kFilling)) {
            std::memcpy(g_slots[i].path, tempPath.c_str(), tempPath.size() + 1);
            g_slots[i].state.store(kNoted);
            return i;
        }
    }
    return -1;
}

void ForgetUnfinishedFile(int slot) {
    if (slot >= 0 && slot < kSlots) {
        g_slots[slot].state.store(kFree);
    }
}

void RemoveUnfinishedFiles() {
    for (Slot& slot : g_slots) {
        if (slot.state.load() == kNoted) {
            ::unlink(slot.path);
        }
    }
}
