// The request a host makes, as every benchmark program times it: CE16CALCNOW
// on a fresh copy of each text (the engine upper-cases it in place), the
// result written into the caller's buffer. Inline, so the loop is the same
// machine code wherever it is timed.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kalven/kalven.h"

namespace bench {

inline void run_requests(benchmark::State& state, std::uint16_t handle, const std::vector<std::string>& lines) {
    char text[256];
    for (const std::string& line : lines) {
        if (line.size() >= sizeof text) {
            state.SkipWithError("a formula longer than the request buffer");
            return;
        }
    }
    char result[KALVEN_RESULT_SIZE];
    for (auto _ : state) {
        for (const std::string& line : lines) {
            std::memcpy(text, line.c_str(), line.size() + 1);
            benchmark::DoNotOptimize(CE16CALCNOW(handle, text, result));
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
}

}  // namespace bench
