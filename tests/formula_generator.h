// Random formula texts for the differential checks: numbers of every form
// the number parser reads, strings, cells, ranges, the operators,
// parentheses and @functions, nested to a random depth; now and then a
// character out of place, so that compilations fail too. The choices are
// drawn from a Draw (draw.h).
#pragma once

#include <cstdint>
#include <string>

#include "draw.h"

namespace kalven::testing {

// Text is built by recursive descent: expression joins operands, and operand may call expression
// again with a smaller depth. The random choices go through pick, so the Draw alone steers the
// result. The reference is kept, not copied, so the Draw must outlive the generator.
class FormulaGenerator {
public:
    explicit FormulaGenerator(Draw& draw) : draw_(draw) {}

    std::string formula() {
        // The starting depth is 0 to 3; at 0 no operand can nest.
        std::string text = expression(static_cast<int>(pick(4)));
        // One text in twenty gets a stray character; size() + 1 lets it also land after the last
        // one.
        if (pick(20) == 0) text.insert(pick(text.size() + 1), 1, noise());
        // The cut can fall inside a string, a name or an open parenthesis, which is another source
        // of texts that fail to compile.
        return text.size() <= 240 ? text : text.substr(0, 240);
    }

    std::string number() {
        std::string t;
        // The forms include edge cases: case 3 has no digit before the point, case 4 runs to 22
        // digits, more than 64 bits can hold, and case 5 may end in a bare point, as in "123.",
        // when digits gets 0.
        switch (pick(8)) {
            case 0:
                return std::to_string(pick(10));
            case 1:
                return std::to_string(pick(40000));
            case 2:
                t = std::to_string(pick(1000)) + "." + digits(1 + pick(4));
                break;
            case 3:
                t = "." + digits(1 + pick(6));
                break;
            case 4:
                t = digits(1 + pick(22));
                break;
            case 5:
                t = digits(1 + pick(8)) + "." + digits(pick(16));
                break;
            case 6:
                t = std::to_string(pick(100)) + "E" + (pick(2) ? "-" : "") + std::to_string(pick(120));
                break;
            default:
                t = std::to_string(pick(1000)) + (pick(2) ? "%" : ".5%");
                break;
        }
        return t;
    }

    // The result serves as an index, so it must lie in 0 to n - 1; callers pass an n of at least
    // 1.
    std::size_t pick(std::size_t n) { return static_cast<std::size_t>(draw_.below(n)); }

private:
    // Each digit is drawn on its own, so leading zeros occur; n = 0 gives an empty string.
    std::string digits(std::size_t n) {
        std::string t;
        for (std::size_t i = 0; i < n; ++i) t += static_cast<char>('0' + pick(10));
        return t;
    }

    char noise() {
        static const char characters[] = "+-*/^()<>=&#,;.\"@$%E!A1 ";
        // The - 1 leaves out the terminating NUL.
        return characters[pick(sizeof characters - 1)];
    }

    std::string operand(int depth) {
        // At depth 0 only cases 0 to 7 can be drawn, and none of them calls expression, which ends
        // the recursion. Higher cases pass depth - 1.
        switch (pick(depth > 0 ? 12 : 8)) {
            case 0:
            case 1:
            case 2:
            case 3:
                return number();
            case 4:
                return pick(3) ? "\"" + std::string(pick(2) ? "12" : "ab") + "\"" : "\"\"";
            case 5:
                return pick(2) ? "A1" : "$B$2";
            case 6:
                return pick(2) ? "@NA" : "@ERR";
            case 7:
                return pick(2) ? "@PI" : "@TRUE";
            case 8:
                return "(" + expression(depth - 1) + ")";
            case 9:
                return std::string(pick(2) ? "@SQRT(" : "@ABS(") + expression(depth - 1) + ")";
            case 10:
                return "@SUM(" + expression(depth - 1) + "," + expression(depth - 1) + ")";
            default:
                return "@IF(" + expression(depth - 1) + "," + expression(depth - 1) + "," + expression(depth - 1) + ")";
        }
    }

    std::string expression(int depth) {
        // The four arithmetic operators stand twice, so together they take 8 of the 16 draws.
        static const char* const operators[] = {"+", "-", "*",  "/", "^",  "+",     "-",    "*",
                                                "/", "=", "<>", "<", ">=", "#AND#", "#OR#", "&"};
        std::string text = pick(6) == 0 ? (pick(2) ? "-" : "+") : "";
        text += operand(depth);
        // Zero to five further operands follow the first.
        const std::size_t terms = pick(6);
        for (std::size_t i = 0; i < terms; ++i) {
            text += operators[pick(std::size(operators))];
            // A minus directly after an operator gives texts such as "2*-3" or "1--2".
            if (pick(8) == 0) text += "-";
            text += operand(depth);
        }
        return text;
    }

    Draw& draw_;
};

}  // namespace kalven::testing
