#include "evaluator/function_arguments.h"

#include <cstring>

#include "numeric/arithmetic.h"
#include "numeric/integer_conversion.h"

namespace kalven {

bool settle_special_arguments(Instance& in, int count, RangePositions ranges) {
    const auto takes_range = [&](int index) { return (ranges >> index & 1u) != 0; };
    // The rule over the arguments that are values.
    int special = -1;  // the last of them that is NA or ERR
    for (int index = count - 1; index >= 0; --index) {
        if (!takes_range(index) && argument(in, count, index).is_na_or_err()) {
            special = index;
            break;
        }
    }
    bool na = false;
    bool err = false;
    if (special >= 0) {
        na = argument(in, count, special).is_na();
        for (int index = 0; na && index < special; ++index) {
            const StackValue& v = argument(in, count, index);
            if (!takes_range(index) && (v.is_err() || v.is_string())) na = false;
        }
        err = !na;
    }
    // A range that is NA (no cells to read) or ERR (outside the sheet) is
    // that value, ERR still winning.
    for (int index = 0; index < count; ++index) {
        const StackValue& v = argument(in, count, index);
        if (!takes_range(index) || is_range_value(v)) continue;
        err = err || v.is_err();
        na = na || v.is_na();
    }
    if (!na && !err) return true;
    replace_top(in, count, err ? constants::err : constants::na);
    return false;
}

bool whole_number_in(const StackValue& v, std::int32_t low, std::int32_t high, std::int32_t& n) {
    if (v.is_special()) return false;
    const StackValue whole = soft::integer_part(v);
    std::int64_t value = 0;
    if (!whole.is_zero()) {
        // 2^31 and above can be no argument's whole number.
        if (whole.exponent > exponent_bias + 30) return false;
        value = static_cast<std::int64_t>(whole.mantissa >> (63 - (whole.exponent - exponent_bias)));
        if (whole.kind == kind_negative) value = -value;
    }
    if (value < low || value > high) return false;
    n = static_cast<std::int32_t>(value);
    return true;
}

StackValue integer_value(std::int32_t n) { return soft::from_integer32(n); }

void give_text(Instance& in, int count, const char* text, std::size_t length) {
    if (length > static_cast<std::size_t>(longest_string)) {
        give_value(in, count, constants::err);
        return;
    }
    // Pushing a string may move the string area, where the text may lie:
    // it is copied into the instance first.
    char* const area = text_work_area(in);
    std::memmove(area, text, length);
    area[length] = '\0';
    pop_n(in, count);
    push_string(in, area);
}

}  // namespace kalven
