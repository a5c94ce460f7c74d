// The gate of a memory block: lets one thread at a time inside. The way in
// is one compare-and-swap, the way out a plain release store; a thread that
// finds the gate taken spins a little and then sleeps on it until the thread
// inside leaves. The thread inside may enter again (a message handler that
// calls the engine back): it is counted, not stopped.
//
// The way out stores before it looks for sleepers, without a fence between
// the two (the fence would cost as much again as the way in), so a thread
// that goes to sleep just then may miss its wake-up: it sleeps a millisecond
// at most each time and looks again.
#pragma once

#include <atomic>
#include <cstdint>

namespace kalven {

class EntryGate {
public:
    // Waits until no other thread is inside, then enters.
    void enter() {
        if (!try_take()) enter_slowly();
        owner_.store(self(), std::memory_order_relaxed);
    }

    // Enters when no thread is inside; false, not waiting, otherwise.
    bool try_enter() {
        if (!try_take()) return false;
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
        state_.store(open, std::memory_order_release);
        if (sleepers_.load(std::memory_order_seq_cst) != 0) wake_one();
    }

    // True when the calling thread, inside, has entered more than once.
    bool entered_again() const { return depth_ > 0; }

private:
    enum : std::uint32_t { open = 0, taken = 1 };

    bool try_take() {
        std::uint32_t expected = open;
        return state_.compare_exchange_strong(expected, taken, std::memory_order_acquire, std::memory_order_relaxed);
    }

    // The gate was taken: by this thread (enter again), or by another
    // (spin, then sleep until it leaves).
    void enter_slowly();
    void wake_one();

    // The calling thread's own thread pointer: unique among live threads.
    // A WebAssembly module runs on one thread.
    static std::uintptr_t self() {
#if defined(__wasm__)
        return 1;
#else
        return reinterpret_cast<std::uintptr_t>(__builtin_thread_pointer());
#endif
    }

    std::atomic<std::uint32_t> state_{open};
    std::atomic<std::uint32_t> sleepers_{0};  // threads asleep on the gate, or about to be
    std::atomic<std::uintptr_t> owner_{0};
    std::uint32_t depth_ = 0;  // entries beyond the first; only the thread inside touches it
};

}  // namespace kalven
