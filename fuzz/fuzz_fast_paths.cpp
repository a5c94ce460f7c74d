// Every fast path against its definition (tests/fast_path_checks.h) on
// whatever the fuzzer finds: each row of the table draws its inputs from
// the fuzzer's bytes, from the first, on a data block as the engine's
// instance began. Any difference is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz_support.h"
#include "tests/fast_path_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kalven::Instance& in = fuzz::engine_instance();
    static kalven::Instance start;
    static const bool saved = [&] {
        start = in;
        return true;
    }();
    (void)saved;
    for (const kalven::differential::Check& check : kalven::differential::fast_path_checks) {
        in = start;
        kalven::testing::Draw draw(data, size);
        bool exercised = false;
        const std::string difference = check.run(in, draw, exercised);
        if (!difference.empty()) {
            std::fprintf(stderr, "fast path %s differs: %s\n", check.name, difference.c_str());
            __builtin_trap();
        }
    }
    in = start;
    return 0;
}
