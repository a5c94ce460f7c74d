/*
 * Evaluates a formula in a single pass from left to right, without building a tree: each
 * precedence level is a method that first calls the next tighter one and then folds in the
 * operators of its own level. Parentheses lead from atom() back to logical(). The methods share
 * the read position, which only moves forward, and a failure flag that parse() checks at the end.
 */
#include "hardware_calculator.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace bench {
namespace {

class Parser {
public:
    explicit Parser(const char* text) : p_(text) {}

    bool parse(double& value) {
        ok_ = true;
        value = logical();
        // Text left over after a complete expression, as in "1+2)", also counts as a failure.
        return ok_ && *p_ == '\0';
    }

private:
    bool take(const char* word) {
        const std::size_t n = std::strlen(word);
        if (std::strncmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }

    // #AND# #OR#, loosest, from the left.
    double logical() {
        double v = negation();
        for (;;) {
            if (take("#AND#")) {
                // The right side is parsed before the test, so the read position passes it even
                // when the left side already decides the result.
                const double r = negation();
                v = (v != 0 && r != 0) ? 1 : 0;
            } else if (take("#OR#")) {
                const double r = negation();
                v = (v != 0 || r != 0) ? 1 : 0;
            } else {
                return v;
            }
        }
    }

    // Takes in a whole comparison: "#NOT#1=2" negates 1=2, which is 0, and gives 1.
    double negation() { return take("#NOT#") ? (negation() == 0 ? 1 : 0) : comparison(); }

    double comparison() {
        double v = sum();
        for (;;) {
            // The two-character operators are tried before "<" and ">", which would otherwise
            // match their first character and leave the second to sum().
            if (take("<>"))
                v = v != sum();
            else if (take("<="))
                v = v <= sum();
            else if (take(">="))
                v = v >= sum();
            else if (take("="))
                v = v == sum();
            else if (take("<"))
                v = v < sum();
            else if (take(">"))
                v = v > sum();
            else
                return v;
        }
    }

    double sum() {
        double v = product();
        for (;;) {
            if (take("+"))
                v += product();
            else if (take("-"))
                v -= product();
            else
                return v;
        }
    }

    double product() {
        double v = prefixed();
        for (;;) {
            if (take("*"))
                v *= prefixed();
            else if (take("/"))
                v /= prefixed();
            else
                return v;
        }
    }

    // Prefix signs bind more loosely than "^".
    double prefixed() {
        // "-2^2" negates the finished power and gives -4.
        if (take("-")) return -prefixed();
        if (take("+")) return prefixed();
        return power();
    }

    // Repeated powers group from the left: "2^3^2" is 8^2 = 64.
    double power() {
        double v = atom();
        while (take("^")) v = std::pow(v, exponent());
        return v;
    }

    double exponent() {
        if (take("-")) return -exponent();
        if (take("+")) return exponent();
        return atom();
    }

    double atom() {
        if (take("(")) {
            const double v = logical();
            // The flag stays false once cleared, while parsing runs on to its normal return.
            if (!take(")")) ok_ = false;
            return v;
        }
        char* end = nullptr;
        const double v = std::strtod(p_, &end);
        if (end == p_) {
            ok_ = false;
            return 0;
        }
        p_ = end;
        return v;
    }

    const char* p_;
    bool ok_ = true;
};

}  // namespace

bool hardware_evaluate(const char* text, double& value) { return Parser(text).parse(value); }

}  // namespace bench
