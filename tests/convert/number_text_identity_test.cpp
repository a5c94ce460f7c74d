// The fast forms of the number texts against their definitions
// (tests/differential.h): fixed-decimal digits two at a time, find_character
// against memchr, and the text sink's put_at_most.
#include <gtest/gtest.h>

#include <random>

#include "differential.h"
#include "support.h"

namespace kalven {
namespace {

// Feeds seeded random inputs, and some fixed edge values, to the checks that run a fast form and
// its definition side by side; an empty string from a check means both agree. The fixed seeds make
// a failing run repeatable.
TEST(NumberTextIdentity, FixedDigitsTwoAtATime) {
    std::mt19937_64 rng(0x44494749);  // fixed seed
    const char decimals[] = {'.', ',', '0', '5', '9', 'X', ' '};
    for (int i = 0; i < 300000; ++i) {
        // The random shift spreads n over all bit lengths; unshifted values would nearly all have
        // 18 to 20 digits.
        std::uint64_t n = rng() >> (rng() % 64);
        // Small values often have fewer digits than places, so zeros must fill the gap: 7 with 3
        // places is 0.007.
        if (i % 10 == 0) n = static_cast<std::uint64_t>(rng() % 1000);
        const int places = static_cast<int>(rng() % 16);
        const char decimal = decimals[i % sizeof decimals];
        ASSERT_EQ(differential::check_fixed_digits(n, places, decimal), "")
            << n << " places " << places << " decimal '" << decimal << "'";
    }
    for (const std::uint64_t n : {0ULL, 1ULL, 9ULL, 10ULL, 99ULL, 100ULL, 101ULL, ~0ULL, 10000000000000000000ULL}) {
        for (int places = 0; places <= 15; ++places) {
            ASSERT_EQ(differential::check_fixed_digits(n, places, '.'), "") << n << " places " << places;
        }
    }
}

TEST(NumberTextIdentity, FindCharacterIsMemchr) {
    std::mt19937_64 rng(0x46494E44);  // fixed seed
    for (int i = 0; i < 20000; ++i) {
        char text[40];
        for (char& c : text) c = "0123456789.,- "[rng() % 14];
        // From 0 to 39, so a match may lie just past n, where it must not be reported.
        const std::size_t n = rng() % sizeof text;
        ASSERT_EQ(differential::check_find_character(text, n, "., -9"[rng() % 5]), "");
    }
}

TEST(NumberTextIdentity, PutAtMostAsCharacterByCharacter) {
    Instance& in = testing::fresh_instance();
    std::mt19937_64 rng(0x50555441);  // fixed seed
    const char* const texts[] = {"", "1", "12345.678", "a text of some length, longer than a short field", "x"};
    for (int i = 0; i < 20000; ++i) {
        // Attached anew in each run, since an earlier one may have detached the sink.
        attach_work_buffer(in);
        // Reaches work_buffer_size + 1, so some runs start at the size or one over it.
        in.evaluation.sink.count = static_cast<std::uint16_t>(rng() % (work_buffer_size + 2));
        if (i % 17 == 0) detach_sink(in);
        const std::uint16_t n = i % 3 == 0 ? no_limit : static_cast<std::uint16_t>(rng() % 60);
        ASSERT_EQ(differential::check_put_at_most(in, texts[rng() % std::size(texts)], n), "") << "run " << i;
    }
    detach_sink(in);
}

}  // namespace
}  // namespace kalven
