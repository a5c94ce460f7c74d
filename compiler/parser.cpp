/*
 * Applies the shared reduction rules to the operator stack stored in the instance, and tells
 * whether the next argument must be a range. reduce works on the entry already on top, so the
 * token has to be pushed before the call. range_demanded matches the call below an open "("
 * against entries built at compile time from the function list.
 */
#include "compiler/parser.h"

#include <array>

#include "base/bytecode.h"
#include "compiler/compile_failure.h"
#include "compiler/emitter.h"
#include "compiler/function_table.h"
#include "compiler/operator_stack.h"
#include "compiler/reduction.h"

namespace kalven {
namespace {

// (function, complete arguments) pairs whose next argument must be a range:
// the demanded ranges of the function list.
constexpr std::size_t range_position_count = [] {
    std::size_t count = 0;
    for (const FunctionDefinition& f : functions) count += f.arguments.demanded_range != no_demanded_range;
    return count;
}();
constexpr std::array<std::uint16_t, range_position_count> range_positions = [] {
    std::array<std::uint16_t, range_position_count> positions{};
    std::size_t count = 0;
    for (const FunctionDefinition& f : functions) {
        if (f.arguments.demanded_range == no_demanded_range) continue;
        // A completed argument adds 0x100 to its call entry, so one 16-bit comparison checks both
        // function and argument position: a demand at index 1 matches only after one separator.
        positions[count++] = function_call_entry(f.code, static_cast<std::uint8_t>(f.arguments.demanded_range));
    }
    return positions;
}();

// The operator stack of the data block, for the rules of reduction.h.
class BlockEntries {
public:
    explicit BlockEntries(Instance& in) : in_(in) {}
    int count() const { return entry_count(in_); }
    std::uint16_t& entry(int depth) { return entry_below_top(in_, depth); }
    void drop(int n) { in_.compiler.operator_count = static_cast<std::uint16_t>(in_.compiler.operator_count - n); }
    // The value goes unused because the top entry is already stored in the block.
    void move_top_down(int depth, std::uint16_t) { kalven::move_top_down(in_, depth); }
    void emit(std::uint8_t b) { emit_byte(in_, b); }
    void fail(int depth, FailureReason reason) { record_failure(in_, position_below_top(in_, depth), reason); }

private:
    Instance& in_;
};

}  // namespace

bool range_demanded(Instance& in) {
    // The smallest matching stack is bottom, call and "(", hence three entries.
    if (entry_count(in) < 3 || entry_below_top(in, 0) != entry::open) return false;
    const std::uint16_t call = entry_below_top(in, 1);
    for (const std::uint16_t position : range_positions) {
        if (call == position) return true;
    }
    return false;
}

Reduction reduce(Instance& in) {
    BlockEntries entries(in);
    return reduction::reduce(entries, entry_below_top(in, 0));
}

}  // namespace kalven
