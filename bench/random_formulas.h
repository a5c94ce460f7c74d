// Long arithmetic formulas nobody tuned the engine for, drawn from a seed:
// what a new user types, not what the benchmarks were tuned on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

enum class FormulaShape : std::uint8_t {
    // Decimal literals of one to six significant digits with up to four
    // decimals, integers up to 99,999, all of + - * /, parentheses nested to
    // depth two.
    arithmetic,
    // The same with powers "^" 2 and 3, unary minus, and literals with
    // exponents E-5 to E5.
    powers,
};

// `count` formulas of the shape, each of `shortest` to `longest`
// characters ("+" first, as formulas are typed), the same for the same
// seed on every machine.
std::vector<std::string> random_formulas(FormulaShape shape, std::uint64_t seed, int count, int shortest = 94,
                                         int longest = 225);

}  // namespace bench
