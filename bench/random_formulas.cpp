/*
 * Builds formulas as text by recursive random choice: a formula is a chain of terms, and a term is
 * a literal or a parenthesised group of further terms. All choices draw from one seeded engine, so
 * each draw shifts the ones after it, and adding, removing or reordering a pick changes the
 * formulas a seed gives. Length is met by trial: a formula that overshoots is thrown away and
 * another is drawn.
 */
#include "random_formulas.h"

#include <random>

namespace bench {
namespace {

class Generator {
public:
    Generator(FormulaShape shape, std::uint64_t seed) : shape_(shape), random_(seed) {}

    // Draws a target length, appends terms until it is reached, and starts over if the last term
    // went past longest. With 94 and 225, pick(132) gives 0 to 131 and so a target of 94 to 225; a
    // text of 219 characters with target 220 that gains 10 more is rejected at 229.
    std::string formula(int shortest, int longest) {
        for (;;) {
            const auto target =
                static_cast<std::size_t>(shortest + pick(static_cast<unsigned>(longest - shortest + 1)));
            std::string text = "+" + term(0);
            while (text.size() < target) text += operation() + term(0);
            if (text.size() >= static_cast<std::size_t>(shortest) && text.size() <= static_cast<std::size_t>(longest)) {
                return text;
            }
        }
    }

private:
    // 0 to n - 1, by the remainder (the same on every library).
    unsigned pick(unsigned n) { return static_cast<unsigned>(random_() % n); }
    bool one_in(unsigned n) { return pick(n) == 0; }

    std::string digits(unsigned n, bool leading_nonzero) {
        std::string t;
        for (unsigned i = 0; i < n; ++i)
            t += static_cast<char>('0' + (i == 0 && leading_nonzero ? 1 + pick(9) : pick(10)));
        return t;
    }

    // An integer of 1 to 99,999, or a decimal literal of one to six
    // significant digits with one to four decimals; none is zero.
    std::string literal() {
        if (one_in(2)) return digits(1 + pick(5), true);
        const unsigned places = 1 + pick(4);
        const unsigned significant = 1 + pick(6);
        // With 4 places and 2 significant digits two zeros are put in front, as in 0.0012; with 2
        // places and 6 digits the point falls inside, as in 1234.56.
        if (significant <= places) {
            // 0.0012: zeros, then the significant digits.
            return "0." + std::string(places - significant, '0') + digits(significant, true);
        }
        const std::string all = digits(significant, true);
        return all.substr(0, significant - places) + "." + all.substr(significant - places);
    }

    // A literal with an exponent of -5 to 5: 6.963E-1.
    std::string scientific() {
        const unsigned significant = 1 + pick(6);
        std::string mantissa = digits(1, true);
        if (significant > 1) mantissa += "." + digits(significant - 1, false);
        // pick(11) is 0 to 10, so the exponent is -5 to 5; the cast comes first because the
        // subtraction must be signed.
        const int exponent = static_cast<int>(pick(11)) - 5;
        return mantissa + "E" + std::to_string(exponent);
    }

    std::string operation() {
        static const char* const operators[] = {"+", "-", "*", "/"};
        return operators[pick(4)];
    }

    std::string group(int depth) {
        std::string text = "(" + term(depth + 1);
        // n is drawn once, before the loop, so a group holds two to five terms.
        for (unsigned i = 0, n = 1 + pick(4); i < n; ++i) text += operation() + term(depth + 1);
        return text + ")";
    }

    std::string term(int depth) {
        std::string text;
        // Groups open only at depth 0 and 1, and their terms are one deeper, which ends the
        // recursion at two levels of parentheses.
        if (depth < 2 && one_in(4)) {
            text = group(depth);
        } else if (shape_ == FormulaShape::powers && one_in(5)) {
            text = scientific();
        } else {
            text = literal();
        }
        if (shape_ == FormulaShape::powers) {
            if (one_in(7)) text += "^" + std::to_string(2 + pick(2));
            // The sign goes on after the power, so a term can read -5^2 and follow an operator, as
            // in 3*-5^2.
            if (one_in(8)) text = "-" + text;
        }
        return text;
    }

    FormulaShape shape_;
    std::mt19937_64 random_;
};

}  // namespace

// One generator serves all the formulas, so a larger count with the same arguments extends the
// same list. longest must not be below shortest, since pick takes a remainder by longest -
// shortest + 1. A count of zero or less gives an empty list.
std::vector<std::string> random_formulas(FormulaShape shape, std::uint64_t seed, int count, int shortest, int longest) {
    Generator generator(shape, seed);
    std::vector<std::string> formulas;
    for (int i = 0; i < count; ++i) formulas.push_back(generator.formula(shortest, longest));
    return formulas;
}

}  // namespace bench
