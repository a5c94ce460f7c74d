#include "base/entry_gate.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <ctime>

namespace kalven {
namespace {

// A call is a few hundred nanoseconds: the thread inside is likely out
// within this many pauses.
constexpr int spins = 100;

void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

std::uint32_t* futex_word(std::atomic<std::uint32_t>& a) {
    static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
                  std::atomic<std::uint32_t>::is_always_lock_free);
    return reinterpret_cast<std::uint32_t*>(&a);
}

}  // namespace

void EntryGate::enter_slowly() {
    // Only the thread inside can find itself recorded as the owner.
    if (owner_.load(std::memory_order_relaxed) == self()) {
        ++depth_;
        return;
    }
    for (int i = 0; i < spins; ++i) {
        pause();
        if (state_.load(std::memory_order_relaxed) == open && try_take()) return;
    }
    sleepers_.fetch_add(1, std::memory_order_seq_cst);
    while (!try_take()) {
        // Sleeps while the gate is taken, a millisecond at most (see the
        // header); the kernel looks at the state again before sleeping.
        const timespec patience{0, 1'000'000};
        syscall(SYS_futex, futex_word(state_), FUTEX_WAIT_PRIVATE, taken, &patience, nullptr, 0);
    }
    sleepers_.fetch_sub(1, std::memory_order_relaxed);
}

void EntryGate::wake_one() { syscall(SYS_futex, futex_word(state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

}  // namespace kalven
