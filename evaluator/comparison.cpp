#include "evaluator/comparison.h"

#include "evaluator/collation.h"
#include "evaluator/stack.h"

namespace kalven {
namespace {

// Which orders of left against right (-1, 0, +1) make the relation hold.
struct Relation {
    bool below;
    bool equal;
    bool above;
};

// Two strings order by collation; otherwise the operands pass the special
// rules (a string is 0, NA and ERR decide) and the numbers compare exactly
// over all 64 mantissa bits, without tolerance.
void compare_operands(Instance& in, Relation relation) {
    int order;
    const char* left;
    const char* right;
    if (top_two_strings(in, left, right)) {
        order = collate(in, left, right);
    } else {
        if (!prepare_two(in)) return;
        order = compare(in);
    }
    const bool holds = order < 0 ? relation.below : order == 0 ? relation.equal : relation.above;
    replace_top(in, 2, holds ? constants::one : constants::zero);
}

}  // namespace

void equal_to(Instance& in) { compare_operands(in, {false, true, false}); }
void not_equal_to(Instance& in) { compare_operands(in, {true, false, true}); }
void less_or_equal(Instance& in) { compare_operands(in, {true, true, false}); }
void greater_or_equal(Instance& in) { compare_operands(in, {false, true, true}); }
void less_than(Instance& in) { compare_operands(in, {true, false, false}); }
void greater_than(Instance& in) { compare_operands(in, {false, false, true}); }

}  // namespace kalven
