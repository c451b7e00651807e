#pragma once

#include <atomic>
#include <memory>

// A fixed number of slots for costly work (a password hash takes 64 MiB and most of a core).
// Taking one never waits: whoever finds them all taken is turned away at once.
class WorkSlots {
public:
    explicit WorkSlots(int slots) : m_free(slots) {}

    // A held slot, given back when the last copy of it goes; empty when none is free.
    std::shared_ptr<void> TryTake() {
        int free = m_free.load();
        while (free > 0) {
            if (m_free.compare_exchange_weak(free, free - 1)) {
                return std::shared_ptr<void>(
                    this, [](void* self) { ++static_cast<WorkSlots*>(self)->m_free; });
            }
        }
        return nullptr;
    }

private:
    std::atomic<int> m_free;
};
