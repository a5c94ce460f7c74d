// @CHOOSE(n, v0, v1, ...): the value at offset n of the list. Only n and
// the chosen value are looked at: an NA or ERR elsewhere in the list does
// not matter, and the chosen value passes through unchanged.
#include "base/function_handlers.h"
#include "evaluator/function_arguments.h"
#include "evaluator/operand_access.h"

namespace kalven {

void choose_function(Instance& in) {
    const int count = read_operand_byte(in);
    require_operands(in, count);
    if (count == 0) {  // no n: only bytecode of its own can say so
        push(in, constants::err);
        return;
    }
    const StackValue n = argument(in, count, 0);
    std::int32_t offset;
    if (n.is_na_or_err()) {
        give_value(in, count, n);
    } else if (!whole_number_in(n, 0, count - 2, offset)) {
        give_value(in, count, constants::err);
    } else {
        const StackValue chosen = argument(in, count, 1 + offset);
        give_value(in, count, chosen);
    }
}

}  // namespace kalven
