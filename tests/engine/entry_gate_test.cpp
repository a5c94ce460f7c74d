#include "base/entry_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace kalven {
namespace {

// Threads that add to a plain counter inside the gate, some holding it long
// enough that the others go to sleep: no addition is lost, and at no time
// are two threads inside.
TEST(EntryGate, LetsOneThreadInAtATime) {
    EntryGate gate;
    long counter = 0;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    constexpr int rounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < rounds; ++i) {
                gate.enter();
                if (inside.fetch_add(1) != 0) ++overlaps;
                ++counter;
                if (i % 1000 == t) std::this_thread::sleep_for(std::chrono::microseconds(200));
                inside.fetch_sub(1);
                gate.leave();
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, 6L * rounds);
    EXPECT_EQ(overlaps.load(), 0);
}

TEST(EntryGate, TheThreadInsideEntersAgainAndOthersWaitForItsLastLeave) {
    EntryGate gate;
    gate.enter();
    gate.enter();
    EXPECT_TRUE(gate.entered_again());
    EXPECT_FALSE(gate.try_enter());  // only a gate nobody is inside
    std::atomic<bool> other_inside{false};
    std::thread other([&] {
        gate.enter();
        other_inside = true;
        gate.leave();
    });
    gate.leave();
    EXPECT_FALSE(gate.entered_again());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(other_inside.load());
    gate.leave();
    other.join();
    EXPECT_TRUE(other_inside.load());
    EXPECT_TRUE(gate.try_enter());
    gate.leave();
}

}  // namespace
}  // namespace kalven
