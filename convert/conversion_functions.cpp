// @VALUE and @STRING, the complete function mode's conversions between
// numbers and their texts: the number reader of formulas and the
// fixed-decimal text of the result formatting, both with the instance's
// national decimal character. They live with the conversions they use,
// which stand above the evaluator.
#include <cstring>

#include "base/function_handlers.h"
#include "convert/number_parser.h"
#include "convert/number_text.h"
#include "evaluator/function_arguments.h"

namespace kalven {

// The number a text writes, as the number reader reads it (blanks before
// it, a sign, the decimal character, "%", an exponent), with blanks after
// it; "" and a text of blanks are 0, and anything else ERR.
void value_function(Instance& in) {
    if (!settle_special_arguments(in, 1)) return;
    const char* text;
    if (!text_argument(in, top(in), text)) {
        top(in) = constants::err;
        return;
    }
    // The reader reads the text from a copy of the instance's own, so that
    // nothing it pushes can move it.
    char* const copy = text_work_area(in);
    std::strncpy(copy, text, concatenation_area_size - 1);
    copy[concatenation_area_size - 1] = '\0';
    pop(in);
    const char* at = copy;
    while (*at == ' ') ++at;
    if (*at == '\0') {
        push(in, constants::zero);
        return;
    }
    const bool read = parse_number(in, at);
    while (*at == ' ') ++at;
    if (!read || *at != '\0') top(in) = constants::err;
}

// x with 0 to 15 decimal places, rounded half away from zero, without the
// text's right margin.
void string_function(Instance& in) {
    if (!settle_special_arguments(in, 2)) return;
    const StackValue x = argument(in, 2, 0);
    std::int32_t places;
    if (x.is_string() || !whole_number_in(argument(in, 2, 1), 0, 15, places)) {
        give_value(in, 2, constants::err);
        return;
    }
    pop(in);  // x stays on top for the text
    std::uint16_t length;
    if (!fixed_decimal_text(in, places, length)) {
        push(in, constants::err);
        return;
    }
    push(in, constants::zero);  // what give_text replaces
    give_text(in, 1, in.format.buffer, length - 1u);
}

}  // namespace kalven
