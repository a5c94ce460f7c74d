// The gate of a memory block: lets one thread at a time inside. An
// uncontended entry is one compare-and-swap and its exit one exchange; a
// thread that finds the gate taken sleeps (C++20 atomic wait) until the
// thread inside leaves. The thread inside may enter again (a message handler
// that calls the engine back): it is counted, not stopped.
#pragma once

#include <atomic>
#include <cstdint>

namespace kalven {

class EntryGate {
public:
    // Waits until no other thread is inside, then enters.
    void enter() {
        std::uint32_t expected = open;
        if (state_.compare_exchange_strong(expected, taken, std::memory_order_acquire, std::memory_order_relaxed)) {
            owner_.store(self(), std::memory_order_relaxed);
            return;
        }
        // Only the thread inside can find itself recorded as the owner.
        if (owner_.load(std::memory_order_relaxed) == self()) {
            ++depth_;
            return;
        }
        while (state_.exchange(waited_for, std::memory_order_acquire) != open) {
            state_.wait(waited_for, std::memory_order_relaxed);
        }
        owner_.store(self(), std::memory_order_relaxed);
    }

    // Enters when no thread is inside; false, not waiting, otherwise.
    bool try_enter() {
        std::uint32_t expected = open;
        if (!state_.compare_exchange_strong(expected, taken, std::memory_order_acquire, std::memory_order_relaxed)) {
            return false;
        }
        owner_.store(self(), std::memory_order_relaxed);
        return true;
    }

    // Leaves one entry of the calling thread, which is inside; the last one
    // lets the next thread in.
    void leave() {
        if (depth_ > 0) {
            --depth_;
            return;
        }
        owner_.store(0, std::memory_order_relaxed);
        if (state_.exchange(open, std::memory_order_release) == waited_for) state_.notify_one();
    }

    // True when the calling thread, inside, has entered more than once.
    bool entered_again() const { return depth_ > 0; }

private:
    enum : std::uint32_t { open = 0, taken = 1, waited_for = 2 };

    // The calling thread's own thread pointer: unique among live threads.
    static std::uintptr_t self() { return reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer()); }

    std::atomic<std::uint32_t> state_{open};
    std::atomic<std::uintptr_t> owner_{0};
    std::uint32_t depth_ = 0;  // entries beyond the first; only the thread inside touches it
};

}  // namespace kalven
