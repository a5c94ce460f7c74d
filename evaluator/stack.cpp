#include "evaluator/stack.h"

#include <cstring>

#include "evaluator/string_area.h"

namespace kalven {

void reset_stack(Instance& in) {
    in.evaluation.stack_top = -1;
    make_string_area_ready(in);
}

// --- packed values --------------------------------------------------------

void push_packed_bytes(Instance& in, const std::uint8_t* bytes) {
    std::uint64_t packed;
    std::memcpy(&packed, bytes, sizeof packed);  // little-endian, as the host
    push_packed(in, packed);
}

// --- strings --------------------------------------------------------------

void push_string(Instance& in, const char* text) {
    if (in.evaluation.stack_top >= stack_capacity - 1) fail_request(in, error::stack_full);
    const std::size_t length = std::strlen(text) + 1;
    if (length > 0xFFFF) fail_request(in, error::no_string_memory);
    const std::uint16_t offset = append_to_string_area(in, text, static_cast<std::uint16_t>(length));
    in.evaluation.stack[++in.evaluation.stack_top] =
        string_value(FarReference{in.evaluation.string_area.handle, offset});
}

const char* string_text(const Instance& in, const StackValue& v) {
    // Only text inside the instance's own string area is ever read: a
    // reference that points elsewhere reads as the empty text.
    const FarReference ref = string_reference(v);
    const char* text = string_area_text(in, ref.handle, ref.offset);
    return text != nullptr ? text : "";
}

bool top_string(Instance& in, const char*& text) {
    if (!top(in).is_string()) return false;
    text = string_text(in, top(in));
    pop(in);
    return true;
}

bool top_two_strings(Instance& in, const char*& second_text, const char*& top_text) {
    if (!top(in).is_string() || !second(in).is_string()) return false;
    top_text = string_text(in, top(in));
    second_text = string_text(in, second(in));
    return true;
}

// --- operand preparation --------------------------------------------------

// The rule for n operands ending at the top: with S the uppermost NA or ERR,
// the operands become one value, NA when S is NA and nothing below S is ERR
// or a string, ERR otherwise. Without NA or ERR every string becomes zero.
bool prepare_special_operands(Instance& in, int n) {
    int special = -1;  // depth of S below the top
    for (int depth = 0; depth < n; ++depth) {
        if (below_top(in, depth).is_na_or_err()) {
            special = depth;
            break;
        }
    }
    if (special < 0) {
        for (int depth = 0; depth < n; ++depth) {
            if (below_top(in, depth).is_string()) below_top(in, depth) = constants::zero;
        }
        return true;
    }
    bool na = below_top(in, special).is_na();
    for (int depth = special + 1; na && depth < n; ++depth) {
        const StackValue& v = below_top(in, depth);
        if (v.is_err() || v.is_string()) na = false;
    }
    replace_top(in, n, na ? constants::na : constants::err);
    return false;
}

bool prepare_four(Instance& in) {
    if (!prepare_special_operands(in, 3)) {
        // The last three gave NA or ERR: that value and the first operand
        // are prepared again as two operands.
        return prepare_special_operands(in, 2);
    }
    const StackValue first = below_top(in, 3);
    if (first.is_na_or_err() || first.is_string()) {
        replace_top(in, 4, first.is_na_or_err() ? first : constants::err);
        return false;
    }
    return true;
}

// --- tests ----------------------------------------------------------------

int compare(const Instance& in) { return soft::compare(in.evaluation.stack[in.evaluation.stack_top - 1], top(in)); }

int compare_and_pop(Instance& in) {
    const int order = compare(in);
    pop_n(in, 2);
    return order;
}

int truth(const Instance& in) {
    const StackValue& v = top(in);
    if (v.is_special()) return 1;
    if (v.kind == kind_negative) return -1;
    return v.is_zero() ? 0 : 1;
}

int truth_and_pop(Instance& in) {
    const int t = truth(in);
    pop(in);
    return t;
}

}  // namespace kalven
