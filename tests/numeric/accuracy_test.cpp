// Accuracy of the elementary and financial functions against MPFR: the
// error of each packed result in units in the last place of
// max(|exact|, 1), over a few hundred arguments per domain drawn from a
// fixed seed. The primary domains fail above 4 units; the wider domains and
// the financial functions each fail above a ceiling of their own: the error
// they reach, rounded up, so that a change for the worse shows.
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <string>

#include "numeric/elementary.h"
#include "numeric/financial.h"
#include "numeric_support.h"

namespace kalven {
namespace {

// A double has 53 bits, so 256 leave ample room for the digits that cancel in differences such as
// 1 - (1 + r)^-n.
constexpr mpfr_prec_t precision = 256;
constexpr int arguments_per_domain = 400;
constexpr double primary_limit = 4.0;

// An MPFR number for the life of a scope.
class Exact {
public:
    Exact() { mpfr_init2(value_, precision); }
    // Delegates so that the number is initialised before it is set. The 53 bits of a double fit in
    // 256, so the conversion is exact and the reference starts from the very argument the
    // operation gets.
    explicit Exact(double d) : Exact() { mpfr_set_d(value_, d, MPFR_RNDN); }
    ~Exact() { mpfr_clear(value_); }
    // An mpfr_t points to memory of its own; a copy would share it, and both destructors would
    // free it.
    Exact(const Exact&) = delete;
    Exact& operator=(const Exact&) = delete;
    mpfr_ptr get() { return value_; }

private:
    mpfr_t value_;
};

// A uniformly spread double in [low, high), from the top 53 bits of the
// generator (the same on every platform).
double uniform(std::mt19937_64& random, double low, double high) {
    // The shift leaves 53 bits, an integer that a double holds exactly, and scaling by 2^-53 puts
    // it in [0, 1).
    const double unit = std::ldexp(static_cast<double>(random() >> 11), -53);
    return low + (high - low) * unit;
}

// A double with a binary exponent spread evenly over [low, high] and a
// random mantissa: logarithmically spread magnitudes.
double spread_exponent(std::mt19937_64& random, int low, int high) {
    // Both ends are included, hence the + 1: -996 to 996 gives 1993 exponents.
    const int exponent = low + static_cast<int>(random() % static_cast<std::uint64_t>(high - low + 1));
    // 52 random bits below a leading one give a mantissa in [1, 2), with each sum exact.
    return std::ldexp(1.0 + std::ldexp(static_cast<double>(random() >> 12), -52), exponent);
}

using Generator = double (*)(std::mt19937_64&);
using Reference = void (*)(mpfr_ptr result, const double* arguments);

// The generators stand in the order in which the values are pushed, so the first one yields the
// deepest operand. The exact function reads the same values by the same index. Entries beyond
// arity stay null and are not called.
struct Domain {
    const char* name;
    void (*operation)(Instance&);
    int arity;
    Generator arguments[4];
    Reference exact;
    bool primary;
    double ceiling;  // in units
};

// The error of a packed result in units in the last place of
// max(|exact|, 1); infinite for ERR and NA.
double error_in_units(std::uint64_t packed, mpfr_ptr exact) {
    // An exponent field of all ones marks ERR or NA. The infinite error exceeds every limit, so
    // one such result fails its domain.
    if (((packed >> 52) & 0x7FF) == 0x7FF) return std::numeric_limits<double>::infinity();
    double result;
    __builtin_memcpy(&result, &packed, sizeof result);
    Exact difference;
    mpfr_sub_d(difference.get(), exact, result, MPFR_RNDN);
    mpfr_abs(difference.get(), difference.get(), MPFR_RNDN);
    Exact scale;
    mpfr_abs(scale.get(), exact, MPFR_RNDN);
    // Below 1 the error is measured on an absolute scale: the scale becomes 1 = 0.5 * 2^1, so e is
    // 1 and the unit 2^-52. This keeps results near zero, such as a sine close to a multiple of
    // pi, from demanding full relative accuracy.
    if (mpfr_cmp_ui(scale.get(), 1) < 0) mpfr_set_ui(scale.get(), 1, MPFR_RNDN);
    // scale = m * 2^e with m in [0.5, 1): one unit in its last place is 2^(e - 53).
    const mpfr_exp_t e = mpfr_get_exp(scale.get());
    // Dividing by 2^(e - 53) turns the difference into units. For an exact value of 3, e is 2 and
    // one unit is 2^-51, the spacing of doubles there.
    mpfr_div_2si(difference.get(), difference.get(), e - 53, MPFR_RNDN);
    return mpfr_get_d(difference.get(), MPFR_RNDN);
}

// Keeps the arguments along with the error, so that a failure message shows where to reproduce it.
struct Worst {
    double error = 0;
    double arguments[4] = {};
};

Worst measure(const Domain& d) {
    // The generator starts anew for each domain, so adding or reordering table rows does not
    // change the arguments of the others.
    std::mt19937_64 random(0x6B616C76656E);  // the same arguments on every run
    Worst worst;
    for (int n = 0; n < arguments_per_domain; ++n) {
        double arguments[4] = {};
        for (int i = 0; i < d.arity; ++i) arguments[i] = d.arguments[i](random);
        Instance& in = testing::fresh_instance();
        // Pushed in index order, which leaves the last argument on top of the stack.
        for (int i = 0; i < d.arity; ++i) push_packed(in, testing::bits_of(arguments[i]));
        d.operation(in);
        const std::uint64_t packed = pop_packed(in);
        Exact exact;
        d.exact(exact.get(), arguments);
        const double error = error_in_units(packed, exact.get());
        if (!(error <= worst.error)) {
            worst.error = error;
            for (int i = 0; i < 4; ++i) worst.arguments[i] = arguments[i];
        }
    }
    return worst;
}

std::string describe(const Domain& d, const Worst& w) {
    std::string text = std::string(d.name) + ": at most " + std::to_string(w.error) + " units, at (";
    for (int i = 0; i < d.arity; ++i) {
        char number[32];
        // 17 significant digits are enough to read back the same double.
        std::snprintf(number, sizeof number, "%s%.17g", i ? ", " : "", w.arguments[i]);
        text += number;
    }
    return text + ")";
}

// --- argument generators ------------------------------------------------------
double magnitudes(std::mt19937_64& r) { return spread_exponent(r, -996, 996); }  // 1e-300 .. 1e300
// Stays inside the exponents of normal doubles, -1022 to 1023, so no argument is subnormal or
// infinite.
double all_magnitudes(std::mt19937_64& r) { return spread_exponent(r, -1020, 1022); }
double unit_interval(std::mt19937_64& r) { return uniform(r, -1, 1); }
// The results stay finite and normal, since e^x overflows a double just above 709. An absolute
// error in the exponent becomes a relative error of the result, so large arguments cost accuracy.
double wide_exponent(std::mt19937_64& r) { return uniform(r, -700, 700); }
// Stops short of pi/2, about 1.5708, where the tangent grows without bound.
double quarter_turns(std::mt19937_64& r) { return uniform(r, -1.5, 1.5); }
// Reaches about 159 full turns either way, so the argument has to be reduced before the function
// is evaluated.
double wide_angles(std::mt19937_64& r) { return uniform(r, -1000, 1000); }
double three(std::mt19937_64& r) { return uniform(r, -3, 3); }
double wide_tangents(std::mt19937_64& r) { return uniform(r, -1e6, 1e6); }
double ten(std::mt19937_64& r) { return uniform(r, -10, 10); }
// Keeps away from -1 and 1, where the slopes of arc sine and arc cosine become infinite.
double inner_sines(std::mt19937_64& r) { return uniform(r, -0.9, 0.9); }
double bases(std::mt19937_64& r) { return uniform(r, 0.5, 2); }
// With bases from 0.5 to 2 the powers stay between 1/32 and 32.
double exponents(std::mt19937_64& r) { return uniform(r, -5, 5); }
double wide_bases(std::mt19937_64& r) { return uniform(r, 0.01, 100); }
double wide_exponents(std::mt19937_64& r) { return uniform(r, -50, 50); }
double amounts(std::mt19937_64& r) { return uniform(r, 100, 1e6); }
// Never 0, so the reference formulas can divide by the rate.
double rates(std::mt19937_64& r) { return uniform(r, 0.001, 0.2); }
// Whole terms from 1 to 360.
double terms(std::mt19937_64& r) { return std::floor(uniform(r, 1, 361)); }
double fractional_terms(std::mt19937_64& r) { return uniform(r, 1, 100); }
// At most 100, the least amount, so the cost does not fall below the salvage value.
double salvages(std::mt19937_64& r) { return uniform(r, 0, 100); }
// Whole lives from 3 to 40. With at least 3, the factor 1 - 2 / life in the declining balance
// stays positive.
double lives(std::mt19937_64& r) { return std::floor(uniform(r, 3, 41)); }
// Gives 1 or 2, which lies within every life drawn above.
double first_periods(std::mt19937_64& r) { return std::floor(uniform(r, 1, 3)); }

// --- exact values -----------------------------------------------------------------
template <int (*f)(mpfr_ptr, mpfr_srcptr, mpfr_rnd_t)>
void one_argument(mpfr_ptr result, const double* a) {
    Exact x(a[0]);
    f(result, x.get(), MPFR_RNDN);
}

void exact_atan2(mpfr_ptr result, const double* a) {
    Exact x(a[0]);
    Exact y(a[1]);
    // The first operand is x and the second y, while MPFR takes y first, hence the exchange.
    mpfr_atan2(result, y.get(), x.get(), MPFR_RNDN);
}

void exact_power(mpfr_ptr result, const double* a) {
    Exact x(a[0]);
    Exact y(a[1]);
    mpfr_pow(result, x.get(), y.get(), MPFR_RNDN);
}

// (1 + rate)^exponent into result.
void compound(mpfr_ptr result, double rate, mpfr_srcptr exponent) {
    Exact base(rate);
    // Adding the 1 in MPFR keeps the low bits of a small rate, which a sum in doubles would round
    // away.
    mpfr_add_ui(base.get(), base.get(), 1, MPFR_RNDN);
    mpfr_pow(result, base.get(), exponent, MPFR_RNDN);
}

// The operands are principal, rate and term. For 100, 0.1 and 1: 1.1^-1 is 0.90909, the difference
// from 1 is 0.090909, 0.1 divided by that is 1.1, and the payment is 110.
void exact_payment(mpfr_ptr result, const double* a) {  // p r / (1 - (1 + r)^-n)
    Exact n(-a[2]);
    // result serves as the working variable from here on, so each step overwrites the one before
    // and their order matters.
    compound(result, a[1], n.get());
    mpfr_ui_sub(result, 1, result, MPFR_RNDN);
    mpfr_d_div(result, a[1], result, MPFR_RNDN);
    mpfr_mul_d(result, result, a[0], MPFR_RNDN);
}

void exact_present_value(mpfr_ptr result, const double* a) {  // p (1 - (1 + r)^-n) / r
    Exact n(-a[2]);
    compound(result, a[1], n.get());
    mpfr_ui_sub(result, 1, result, MPFR_RNDN);
    mpfr_div_d(result, result, a[1], MPFR_RNDN);
    mpfr_mul_d(result, result, a[0], MPFR_RNDN);
}

// For 100, 0.1 and 2: 1.1^2 - 1 is 0.21, divided by 0.1 it is 2.1, and the value is 210.
void exact_future_value(mpfr_ptr result, const double* a) {  // p ((1 + r)^n - 1) / r
    Exact n(a[2]);
    compound(result, a[1], n.get());
    mpfr_sub_ui(result, result, 1, MPFR_RNDN);
    mpfr_div_d(result, result, a[1], MPFR_RNDN);
    mpfr_mul_d(result, result, a[0], MPFR_RNDN);
}

// Growth g = future / present for @RATE and @CTERM: the arguments are
// (present * g, present, ...) as the generators make them.
void exact_rate(mpfr_ptr result, const double* a) {  // (f / p)^(1/n) - 1
    Exact ratio(a[0]);
    mpfr_div_d(ratio.get(), ratio.get(), a[1], MPFR_RNDN);
    // 1/n is formed in MPFR because a quotient such as 1/3, rounded to a double, would spoil the
    // reference.
    Exact root(1.0);
    mpfr_div_d(root.get(), root.get(), a[2], MPFR_RNDN);
    mpfr_pow(result, ratio.get(), root.get(), MPFR_RNDN);
    mpfr_sub_ui(result, result, 1, MPFR_RNDN);
}

// The operands are payment, rate and future value. For 100, 0.1 and 210: 210 * 0.1 / 100 is 0.21,
// and ln 1.21 / ln 1.1 is 2, which undoes the future value example.
void exact_term(mpfr_ptr result, const double* a) {  // ln(1 + f r / p) / ln(1 + r)
    Exact x(a[2]);
    mpfr_mul_d(x.get(), x.get(), a[1], MPFR_RNDN);
    mpfr_div_d(x.get(), x.get(), a[0], MPFR_RNDN);
    mpfr_log1p(x.get(), x.get(), MPFR_RNDN);
    Exact rate(a[1]);
    mpfr_log1p(rate.get(), rate.get(), MPFR_RNDN);
    mpfr_div(result, x.get(), rate.get(), MPFR_RNDN);
}

// Here the rate comes first, then the future and the present value. For 0.1, 121 and 100 the ratio
// is 1.21 and the term 2.
void exact_compounding_term(mpfr_ptr result, const double* a) {  // ln(f / p) / ln(1 + r)
    Exact ratio(a[1]);
    mpfr_div_d(ratio.get(), ratio.get(), a[2], MPFR_RNDN);
    mpfr_log(ratio.get(), ratio.get(), MPFR_RNDN);
    Exact rate(a[0]);
    mpfr_log1p(rate.get(), rate.get(), MPFR_RNDN);
    mpfr_div(result, ratio.get(), rate.get(), MPFR_RNDN);
}

void exact_straight_line(mpfr_ptr result, const double* a) {  // (c - s) / l
    Exact cost(a[0]);
    mpfr_sub_d(result, cost.get(), a[1], MPFR_RNDN);
    mpfr_div_d(result, result, a[2], MPFR_RNDN);
}

void exact_sum_of_years_digits(mpfr_ptr result, const double* a) {  // (c - s) (l - p + 1) / (l (l + 1) / 2)
    Exact cost(a[0]);
    mpfr_sub_d(result, cost.get(), a[1], MPFR_RNDN);
    // This factor and the next divisor are computed in doubles without loss, because life and
    // period are small whole numbers. For life 5 and period 1 they are 5 and 15, so a cost of 1000
    // with salvage 100 gives 900 * 5 / 15 = 300.
    mpfr_mul_d(result, result, a[2] - a[3] + 1, MPFR_RNDN);
    mpfr_div_d(result, result, a[2] * (a[2] + 1) / 2, MPFR_RNDN);
}

void exact_double_declining_balance(mpfr_ptr result, const double* a) {
    const double cost = a[0], salvage = a[1], life = a[2], period = a[3];
    Exact kept(1.0);  // f = 1 - 2 / life
    Exact rate(2.0);
    mpfr_div_d(rate.get(), rate.get(), life, MPFR_RNDN);
    mpfr_sub(kept.get(), kept.get(), rate.get(), MPFR_RNDN);
    Exact book;
    // The book value at the start of the period is cost * kept^(period - 1). The period is at
    // least 1, so the unsigned exponent cannot wrap.
    mpfr_pow_ui(book.get(), kept.get(), static_cast<unsigned long>(period - 1), MPFR_RNDN);
    mpfr_mul_d(book.get(), book.get(), cost, MPFR_RNDN);
    Exact after;
    mpfr_mul(after.get(), book.get(), kept.get(), MPFR_RNDN);
    // Writes off the full rate while the book value stays above salvage: cost 1000, salvage 60,
    // life 5, period 2 has book 600, after 360, and gives 600 * 0.4 = 240. Otherwise only the part
    // above salvage is left: cost 150, salvage 60, life 3 gives 90 in period 1 and 0 in period 2,
    // where the book value is already 50.
    if (mpfr_cmp_d(after.get(), salvage) > 0) {
        mpfr_mul(result, book.get(), rate.get(), MPFR_RNDN);
    } else if (mpfr_cmp_d(book.get(), salvage) > 0) {
        mpfr_sub_d(result, book.get(), salvage, MPFR_RNDN);
    } else {
        mpfr_set_ui(result, 0, MPFR_RNDN);
    }
}

// Draws a present value of its own, independent of what presents draws for the same sample. The
// ratio of future to present thus runs from about 0.1 to 100, and rates and terms can come out
// negative.
double present_times_growth(std::mt19937_64& r) { return uniform(r, 100, 1000) * uniform(r, 1.01, 10); }
double presents(std::mt19937_64& r) { return uniform(r, 100, 1000); }

// The primary flag decides which of the two tests measures a row. The operands of a row must
// follow the order its exact function expects: @RATE takes future, present, term, but @CTERM takes
// rate, future, present.
const Domain domains[] = {
    // primary domains: at most 4 units
    {"square root", square_root, 1, {magnitudes}, one_argument<mpfr_sqrt>, true, primary_limit},
    {"exponential", exponential, 1, {unit_interval}, one_argument<mpfr_exp>, true, primary_limit},
    {"natural logarithm", natural_logarithm, 1, {magnitudes}, one_argument<mpfr_log>, true, primary_limit},
    {"common logarithm", common_logarithm, 1, {magnitudes}, one_argument<mpfr_log10>, true, primary_limit},
    {"sine", sine, 1, {quarter_turns}, one_argument<mpfr_sin>, true, primary_limit},
    {"cosine", cosine, 1, {quarter_turns}, one_argument<mpfr_cos>, true, primary_limit},
    {"tangent", tangent, 1, {quarter_turns}, one_argument<mpfr_tan>, true, primary_limit},
    {"arc tangent", arc_tangent, 1, {three}, one_argument<mpfr_atan>, true, primary_limit},
    {"two-argument arc tangent", two_argument_arc_tangent, 2, {ten, ten}, exact_atan2, true, primary_limit},
    {"arc sine", arc_sine, 1, {inner_sines}, one_argument<mpfr_asin>, true, primary_limit},
    {"arc cosine", arc_cosine, 1, {inner_sines}, one_argument<mpfr_acos>, true, primary_limit},
    {"power", power, 2, {bases, exponents}, exact_power, true, primary_limit},
    // wider domains: each within its ceiling
    {"square root, every exponent", square_root, 1, {all_magnitudes}, one_argument<mpfr_sqrt>, false, 4},
    {"exponential, -700..700", exponential, 1, {wide_exponent}, one_argument<mpfr_exp>, false, 256},
    {"sine, -1000..1000", sine, 1, {wide_angles}, one_argument<mpfr_sin>, false, 4},
    {"cosine, -1000..1000", cosine, 1, {wide_angles}, one_argument<mpfr_cos>, false, 4},
    {"tangent, -1000..1000", tangent, 1, {wide_angles}, one_argument<mpfr_tan>, false, 400},
    {"arc tangent, -1e6..1e6", arc_tangent, 1, {wide_tangents}, one_argument<mpfr_atan>, false, 4},
    {"arc sine, -1..1", arc_sine, 1, {unit_interval}, one_argument<mpfr_asin>, false, 4},
    {"arc cosine, -1..1", arc_cosine, 1, {unit_interval}, one_argument<mpfr_acos>, false, 4},
    {"power, base 0.01..100, exponent -50..50", power, 2, {wide_bases, wide_exponents}, exact_power, false, 64},
    // financial functions: each within its ceiling
    {"@PMT, whole terms", payment, 3, {amounts, rates, terms}, exact_payment, false, 10},
    {"@PMT, fractional terms", payment, 3, {amounts, rates, fractional_terms}, exact_payment, false, 4},
    {"@PV", present_value, 3, {amounts, rates, terms}, exact_present_value, false, 10},
    {"@FV", future_value, 3, {amounts, rates, terms}, exact_future_value, false, 10},
    {"@RATE", rate, 3, {present_times_growth, presents, fractional_terms}, exact_rate, false, 4},
    {"@TERM", term, 3, {amounts, rates, amounts}, exact_term, false, 4},
    {"@CTERM", compounding_term, 3, {rates, present_times_growth, presents}, exact_compounding_term, false, 4},
    {"@SLN", straight_line_depreciation, 3, {amounts, salvages, lives}, exact_straight_line, false, 4},
    {"@SYD, first periods",
     sum_of_years_digits_depreciation,
     4,
     {amounts, salvages, lives, first_periods},
     exact_sum_of_years_digits,
     false,
     4},
    {"@DDB, first periods",
     double_declining_balance_depreciation,
     4,
     {amounts, salvages, lives, first_periods},
     exact_double_declining_balance,
     false,
     10},
};

TEST(Accuracy, PrimaryDomainsWithinFourUnits) {
    for (const Domain& d : domains) {
        if (!d.primary) continue;
        const Worst w = measure(d);
        // Printed for passing domains too, so that a drift in accuracy shows before a limit is
        // reached.
        std::cout << "  " << describe(d, w) << "\n";
        ::testing::Test::RecordProperty(d.name, std::to_string(w.error));
        EXPECT_LE(w.error, primary_limit) << describe(d, w);
    }
}

TEST(Accuracy, WiderDomainsAndFinancialFunctionsWithinTheirCeilings) {
    for (const Domain& d : domains) {
        if (d.primary) continue;
        const Worst w = measure(d);
        std::cout << "  " << describe(d, w) << "\n";
        ::testing::Test::RecordProperty(d.name, std::to_string(w.error));
        // EXPECT rather than ASSERT lets the remaining rows be measured after one has failed.
        EXPECT_LE(w.error, d.ceiling) << describe(d, w);
    }
}

}  // namespace
}  // namespace kalven
