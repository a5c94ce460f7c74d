/*
 * Evaluates an arithmetic and logical formula directly from its text by recursive descent, without
 * building a tree. Each level of binding strength has its own method, which reads its operands
 * from the next tighter level and applies operators as it meets them; parentheses in atom lead
 * back to the loosest level. The methods share one read position that only moves forward and one
 * failure flag that is never set back. The text is accepted only if no step failed and every
 * character was used, so a space or a stray character makes the result false.
 */
#include "strict_calculator.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace bench {
namespace {

class Parser {
public:
    Parser(const char* text, std::size_t length) : p_(text), end_(text + length) {}

    // value is written even when the result is false, so it means something only after true.
    bool parse(double& value) {
        value = logical();
        return ok_ && p_ == end_;
    }

private:
    // Gives '\0' at the end, which matches no operator, so the loops stop there and the text needs
    // no terminator.
    char peek() const { return p_ < end_ ? *p_ : '\0'; }

    bool take_word(const char* word, std::size_t n) {
        // The length is tested first, so memcmp never reads past end_.
        if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }

    // #AND# #OR#, loosest, from the left.
    double logical() {
        double v = negation();
        while (peek() == '#') {
            if (take_word("#AND#", 5)) {
                // The right side is read before the test, because it must be consumed even when v
                // already decides the result. Both words bind equally: 1#OR#0#AND#0 is
                // (1#OR#0)#AND#0, which is 0.
                const double r = negation();
                v = (v != 0 && r != 0) ? 1 : 0;
            } else if (take_word("#OR#", 4)) {
                const double r = negation();
                v = (v != 0 || r != 0) ? 1 : 0;
            } else {
                // An unknown word stays unread, so parse finds text left over and returns false.
                break;
            }
        }
        return v;
    }

    // Binds more loosely than the comparisons: #NOT#1=2 negates the result of 1=2 and gives 1.
    double negation() {
        if (peek() == '#' && take_word("#NOT#", 5)) return negation() == 0 ? 1 : 0;
        return comparison();
    }

    // Each result is 1 or 0 and becomes the left side of the next comparison, so 3>2>1 is 1>1,
    // which is 0.
    double comparison() {
        double v = sum();
        for (;;) {
            switch (peek()) {
                case '=':
                    ++p_;
                    v = v == sum();
                    break;
                case '<':
                    ++p_;
                    if (peek() == '>') {
                        ++p_;
                        v = v != sum();
                    } else if (peek() == '=') {
                        ++p_;
                        v = v <= sum();
                    } else {
                        v = v < sum();
                    }
                    break;
                case '>':
                    ++p_;
                    if (peek() == '=') {
                        ++p_;
                        v = v >= sum();
                    } else {
                        v = v > sum();
                    }
                    break;
                default:
                    return v;
            }
        }
    }

    double sum() {
        double v = product();
        for (;;) {
            const char c = peek();
            if (c == '+') {
                ++p_;
                v += product();
            } else if (c == '-') {
                ++p_;
                v -= product();
            } else {
                return v;
            }
        }
    }

    double product() {
        double v = prefixed();
        for (;;) {
            const char c = peek();
            if (c == '*') {
                ++p_;
                v *= prefixed();
            } else if (c == '/') {
                ++p_;
                v /= prefixed();
            } else {
                return v;
            }
        }
    }

    // Prefix signs bind more loosely than "^".
    double prefixed() {
        const char c = peek();
        if (c == '-') {
            ++p_;
            // The recursion takes in the whole power, so -2^2 is -4, and it allows repeated signs
            // and signs after an operator, as in 3*-2.
            return -prefixed();
        }
        if (c == '+') {
            ++p_;
            return prefixed();
        }
        return power();
    }

    // Powers group from the left: 2^3^2 is 8^2, or 64.
    double power() {
        double v = atom();
        while (peek() == '^') {
            ++p_;
            v = std::pow(v, exponent());
        }
        return v;
    }

    // Reads signs and one atom but no further "^", which is left to the loop in power: 2^-1^2 is
    // 0.5^2, or 0.25.
    double exponent() {
        const char c = peek();
        if (c == '-') {
            ++p_;
            return -exponent();
        }
        if (c == '+') {
            ++p_;
            return exponent();
        }
        return atom();
    }

    double atom() {
        if (peek() == '(') {
            ++p_;
            const double v = logical();
            if (peek() != ')') {
                // Parsing goes on after a failure, but it still ends, since each further loop pass
                // consumes an operator.
                ok_ = false;
                return v;
            }
            ++p_;
            return v;
        }
        double v = 0;
        // from_chars ignores the locale, skips no spaces and accepts exponents such as 6.963E-1. A
        // number outside the range of a double comes back as an error and fails the formula.
        const std::from_chars_result r = std::from_chars(p_, end_, v);
        if (r.ec != std::errc{} || r.ptr == p_) {
            ok_ = false;
            return 0;
        }
        p_ = r.ptr;
        return v;
    }

    const char* p_;
    const char* const end_;
    bool ok_ = true;
};

}  // namespace

bool strict_evaluate(const char* text, std::size_t length, double& value) { return Parser(text, length).parse(value); }

}  // namespace bench
