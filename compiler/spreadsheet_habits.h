// The habits other spreadsheets teach (=2*3, SUM(1,2), A1:A3, AND(a,b),
// spaces between arguments), recognised in a text that is not a formula, and
// the text rewritten in this language where that can be done without
// changing what it means. kalven_hint (engine/hint_entry_points.cpp) makes
// its hint from what is found here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/instance.h"
#include "base/national_settings.h"

namespace kalven {

// The habits, in the order their advice is given.
enum class Habit : std::uint8_t {
    equals_sign,         // "=2*3", or a text that needs only a "+" before it
    function_name,       // "SUM(", "AVERAGE(", "PI()", "TRUE"
    colon_range,         // "A1:A3"
    condition_function,  // "AND(a,b)", "OR(a,b)", "NOT(a)"
    error_literal,       // "#N/A"
    spaces,              // "@SUM(1, 2)", "+1 + 2"
};
inline constexpr std::size_t habit_count = 6;

// The advice for each habit, in Habit order. The advice of a habit that
// names an example ends where the example (the first place the text shows
// the habit, as this language writes it) is appended.
struct HabitAdvice {
    Habit habit;
    std::string_view advice;
    bool names_example;
};

inline constexpr std::array<HabitAdvice, habit_count> habit_advice{{
    {Habit::equals_sign, "formulas begin with + or @", false},
    {Habit::function_name, "functions are written ", true},
    {Habit::colon_range, "ranges are written ", true},
    {Habit::condition_function, "conditions are joined with #AND# or #OR# and negated with #NOT#", false},
    {Habit::error_literal, "the value NA is written @NA", false},
    {Habit::spaces, "no spaces ", true},  // "between arguments" or "outside strings"
}};

// The functions other spreadsheets name differently, or name alike but give
// other arguments or another meaning: the name there, this engine's
// function, and whether the arguments mean the same (only then is a call
// rewritten; otherwise the advice shows this engine's signature). Any other
// name of the function list is taken to mean what it means here.
struct ForeignFunction {
    std::string_view name;  // as other spreadsheets write it, upper case
    std::string_view here;  // this engine's name, "@AVG("
    bool same_arguments;
};

inline constexpr std::array<ForeignFunction, 21> foreign_functions{{
    {"AVERAGE", "@AVG(", true},      // the mean
    {"COUNTA", "@COUNT(", true},     // the cells that are not empty
    {"STDEVP", "@STD(", true},       // the population deviation
    {"STDEV.P", "@STD(", true},      //
    {"VARP", "@VAR(", true},         // the population variance
    {"VAR.P", "@VAR(", true},        //
    {"TRUNC", "@INT(", true},        // toward zero
    {"LEN", "@LENGTH(", true},       //
    {"ISTEXT", "@ISSTRING(", true},  //
    {"STDEV", "@STD(", false},       // the sample deviation there
    {"STDEV.S", "@STD(", false},     //
    {"VAR", "@VAR(", false},         // the sample variance there
    {"VAR.S", "@VAR(", false},       //
    {"COUNT", "@COUNT(", false},     // numbers only there
    {"INT", "@INT(", false},         // rounds down there
    {"MOD", "@MOD(", false},         // the sign of the divisor there
    {"CHOOSE", "@CHOOSE(", false},   // counts from 1 there
    {"PMT", "@PMT(", false},         // (rate, periods, present value) there, negative
    {"PV", "@PV(", false},           // (rate, periods, payment) there
    {"FV", "@FV(", false},           // (rate, periods, payment) there
    {"RATE", "@RATE(", false},       // (periods, payment, present value) there
}};

// Texts longer than this are not looked at.
inline constexpr std::size_t longest_habit_text = 1024;
// The room for a rewritten text: a formula the work buffer takes, with its
// "+" and terminator.
inline constexpr std::size_t rewrite_size = work_buffer_size + 2;
inline constexpr std::size_t habit_example_size = 48;

struct HabitsFound {
    std::array<bool, habit_count> found{};
    std::array<std::array<char, habit_example_size>, habit_count> example{};
    // The text in this language, when every habit found could be rewritten
    // without changing what the text means and the rewrite fits.
    bool rewritten = false;
    std::array<char, rewrite_size> rewrite{};

    bool any() const {
        for (const bool f : found) {
            if (f) return true;
        }
        return false;
    }
};

// Looks for the habits in `text` (as given: names are matched in either
// case), with the national settings' list separator and decimal character.
// A leading "=" becomes a "+" (none before "@", "+" or "-"). Whether a text
// that begins like no formula only lacks its "+" is the caller's to find
// out, by compiling. Finds nothing in a text longer than
// longest_habit_text.
HabitsFound find_habits(const NationalSettings& national, std::string_view text);

// The advice of every habit found, joined by "; ", and ": " and the rewrite
// when `with_rewrite`, zero-terminated in `out` (cut to fit).
void write_advice(const HabitsFound& habits, bool with_rewrite, char* out, std::size_t size);

}  // namespace kalven
