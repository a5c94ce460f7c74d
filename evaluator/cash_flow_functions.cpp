// @NPV(rate, range) and @IRR(guess, range): the payments are the range's
// cells in walk order, one a period, an empty cell a period without a
// payment and a string cell 0; an NA or ERR cell is the result, ERR winning
// as in a list.
#include <span>

#include "base/function_handlers.h"
#include "evaluator/function_arguments.h"
#include "numeric/cash_flows.h"

namespace kalven {
namespace {

constexpr RangePositions payments_are_second = 1u << 1;

using CashFlowFunction = StackValue (*)(StackValue, std::span<const std::uint64_t>);

// NA when a payment is NA, ERR when one is ERR, else the number itself (0).
StackValue special_payment(std::span<const std::uint64_t> payments) {
    StackValue found = constants::zero;
    for (const std::uint64_t packed : payments) {
        const StackValue v = unpack(packed);
        if (v.is_err()) return constants::err;
        if (v.is_na()) found = constants::na;
    }
    return found;
}

void cash_flow_function(Instance& in, CashFlowFunction function) {
    if (!settle_special_arguments(in, 2, payments_are_second)) return;
    const StackValue rate = argument(in, 2, 0);
    CellRange range;
    if (rate.is_string() || !range_argument(argument(in, 2, 1), range)) {
        give_value(in, 2, constants::err);
        return;
    }
    const std::span<const std::uint64_t> payments = read_range_with_empty_cells(in, range);
    const StackValue special = special_payment(payments);
    give_value(in, 2, special.is_special() ? special : function(rate, payments));
}

}  // namespace

void net_present_value_function(Instance& in) { cash_flow_function(in, soft::net_present_value); }

void internal_rate_function(Instance& in) { cash_flow_function(in, soft::internal_rate); }

}  // namespace kalven
