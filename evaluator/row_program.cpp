#include "evaluator/row_program.h"

#include <algorithm>
#include <bit>

#include "base/bytecode.h"
#include "base/functions.h"
#include "base/instruction_length.h"
#include "evaluator/cells.h"
#include "numeric/arithmetic.h"
#include "numeric/elementary.h"
#include "numeric/financial.h"
#include "numeric/integer_conversion.h"

namespace kalven {
namespace {

// --- the values -----------------------------------------------------------------

// An empty cell of a range: the list functions skip it. No stack value has
// this kind with the special exponent.
constexpr RowValue empty_cell{0, exponent_special, 0x01};
constexpr bool is_empty_cell(const StackValue& v) { return v.is_special() && v.kind == empty_cell.kind; }

// What the operands become when one of them is NA or ERR, strings being
// none of them: ERR when any is ERR, else NA (the engine's rule for special
// operands, which with no string among them comes to this).
constexpr StackValue special_of(bool any_err) { return any_err ? constants::err : constants::na; }

// --- building -------------------------------------------------------------------

// The larger stack entries stand for a range's cells; the builder tracks
// the slots each entry of the interpreter's stack takes.
struct Entry {
    int first;  // slot
    int slots;
    bool range;
    int load = -1;  // the load step of a single cell that made it, if one did
};

// The deepest the interpreter's stack may grow for the program: beyond it
// the interpreter raises its stack error, which it is left to do (the list
// functions push a few values of their own above their arguments).
constexpr int deepest_stack = 48;
// The most cells of a range that become slots.
constexpr std::uint32_t most_range_cells = 32;

constexpr RowStep step_of(RowCode code) { return RowStep{code, 0, 0, false, 0, 0, {}, {}, {nullptr}}; }

constexpr RowStep unary_step(RowUnary f) {
    RowStep s = step_of(RowCode::unary);
    s.function.unary = f;
    return s;
}
constexpr RowStep binary_step(RowBinary f) {
    RowStep s = step_of(RowCode::binary);
    s.function.binary = f;
    return s;
}
constexpr RowStep ternary_step(RowTernary f) {
    RowStep s = step_of(RowCode::ternary);
    s.function.ternary = f;
    return s;
}
constexpr RowStep quaternary_step(RowQuaternary f) {
    RowStep s = step_of(RowCode::quaternary);
    s.function.quaternary = f;
    return s;
}
constexpr RowStep constant_step(StackValue v) {
    RowStep s = step_of(RowCode::constant);
    s.constant = row_value(v);
    return s;
}

// The step of an @function the row program computes, with what the
// function's handler computes (evaluator/numeric_operations.cpp,
// list_functions.cpp, logic.cpp, constant_functions.cpp); false for the
// others, which are left to the interpreter: the functions whose handler
// the function mode chooses (those the faithful mode does not compute),
// @RAND, whose numbers follow the order of evaluation, and the functions of
// strings and of ranges beyond their values.
bool function_step(std::uint8_t code, RowStep& s) {
    using namespace soft;
    // A function whose handler the function mode chooses is the
    // interpreter's: the row program gives the same in every mode.
    if (!function_of(code).complete.same) return false;
    switch (code) {
        case fn::na:
            s = constant_step(constants::na);
            return true;
        case fn::err:
            s = constant_step(constants::err);
            return true;
        case fn::pi:
            s = constant_step(constants::pi);
            return true;
        case fn::false_:
            s = constant_step(constants::zero);
            return true;
        case fn::true_:
            s = constant_step(constants::one);
            return true;
        case fn::abs:
            s = unary_step([](NumericScratch&, StackValue x) { return absolute_value(x); });
            return true;
        case fn::int_:
            s = unary_step([](NumericScratch&, StackValue x) { return integer_part(x); });
            return true;
        case fn::sqrt:
            s = unary_step([](NumericScratch&, StackValue x) { return square_root(x); });
            return true;
        case fn::log:
            s = unary_step(common_logarithm);
            return true;
        case fn::ln:
            s = unary_step(natural_logarithm);
            return true;
        case fn::sin:
            s = unary_step([](NumericScratch&, StackValue x) { return sine(x); });
            return true;
        case fn::cos:
            s = unary_step([](NumericScratch&, StackValue x) { return cosine(x); });
            return true;
        case fn::tan:
            s = unary_step([](NumericScratch&, StackValue x) { return tangent(x); });
            return true;
        case fn::atan:
            s = unary_step(arc_tangent);
            return true;
        case fn::asin:
            s = unary_step(arc_sine);
            return true;
        case fn::acos:
            s = unary_step(arc_cosine);
            return true;
        case fn::exp:
            s = unary_step(exponential);
            return true;
        case fn::atan2:
            s = binary_step(two_argument_arc_tangent);
            return true;
        case fn::mod:
            s = binary_step([](NumericScratch&, StackValue x, StackValue y) { return remainder(x, y); });
            return true;
        case fn::round:
            s = binary_step(round_to_places);
            return true;
        case fn::pmt:
            s = ternary_step(payment);
            return true;
        case fn::pv:
            s = ternary_step(present_value);
            return true;
        case fn::fv:
            s = ternary_step(future_value);
            return true;
        case fn::rate:
            s = ternary_step(soft::rate);
            return true;
        case fn::term:
            s = ternary_step(soft::term);
            return true;
        case fn::cterm:
            s = ternary_step(compounding_term);
            return true;
        case fn::sln:
            s = ternary_step(straight_line_depreciation);
            return true;
        case fn::syd:
            s = quaternary_step(sum_of_years_digits_depreciation);
            return true;
        case fn::ddb:
            s = quaternary_step(double_declining_balance_depreciation);
            return true;
        case fn::if_:
            s = step_of(RowCode::if_);
            return true;
        case fn::sum:
            s = step_of(RowCode::sum);
            return true;
        case fn::avg:
            s = step_of(RowCode::average);
            return true;
        case fn::count:
            s = step_of(RowCode::count);
            return true;
        case fn::min:
            s = step_of(RowCode::minimum);
            return true;
        case fn::max:
            s = step_of(RowCode::maximum);
            return true;
        case fn::var:
            s = step_of(RowCode::variance);
            return true;
        case fn::std_:
            s = step_of(RowCode::standard_deviation);
            return true;
        default:
            return false;
    }
}

// The step of an operator's code, or false.
bool operator_step(std::uint8_t code, RowStep& s) {
    constexpr std::pair<std::uint8_t, RowCode> operators[] = {
        {opcode::negation, RowCode::negate},
        {opcode::logical_not, RowCode::logical_not},
        {opcode::addition, RowCode::add},
        {opcode::subtraction, RowCode::subtract},
        {opcode::multiplication, RowCode::multiply},
        {opcode::division, RowCode::divide},
        {opcode::equal, RowCode::equal},
        {opcode::not_equal, RowCode::not_equal},
        {opcode::less_or_equal, RowCode::less_or_equal},
        {opcode::greater_or_equal, RowCode::greater_or_equal},
        {opcode::less, RowCode::less},
        {opcode::greater, RowCode::greater},
        {opcode::logical_and, RowCode::logical_and},
        {opcode::logical_or, RowCode::logical_or},
    };
    for (const auto& [op, row_code] : operators) {
        if (op == code) {
            s = step_of(row_code);
            return true;
        }
    }
    if (code == opcode::power) {
        s = binary_step(soft::power);
        return true;
    }
    return false;
}

// How many operands (stack entries) a step takes; the list functions' come
// from the count byte.
int operand_count(const RowStep& s, std::uint8_t code) {
    switch (s.code) {
        case RowCode::constant:
            return 0;
        case RowCode::negate:
        case RowCode::logical_not:
        case RowCode::unary:
            return 1;
        case RowCode::if_:
        case RowCode::ternary:
            return 3;
        case RowCode::quaternary:
            return 4;
        default:
            return code >= opcode::first_function ? function_of(code).argument_count() : 2;
    }
}

bool is_list(RowCode code) { return code >= RowCode::sum; }

std::uint16_t word_at(const std::uint8_t* bytes) { return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)); }

// The steps of two operands that read a cell operand themselves.
bool reads_cells(RowCode code) { return code >= RowCode::add && code <= RowCode::logical_or; }

// The two operands on top of the stack that a single cell's load step made
// become cells the step reads: their load steps go. Nothing between such a
// load and the step touches the load's slot, and every step after the load
// that an entry still on the stack names comes before it, so the steps
// left keep their places.
void read_loaded_cells(const std::vector<Entry>& stack, std::vector<RowStep>& steps, RowStep& s) {
    const Entry& left = stack[stack.size() - 2];
    const Entry& right = stack[stack.size() - 1];
    for (const Entry* e : {&right, &left}) {  // the later load first
        if (e->load < 0) continue;
        const RowStep& load = steps[static_cast<std::size_t>(e->load)];
        s.operands[e == &left ? 0 : 1] = RowCell{true, load.column, load.row};
        steps.erase(steps.begin() + e->load);
    }
}

// Builds the steps; false when the bytecode holds anything the row program
// does not take.
bool build(const std::uint8_t* code, std::size_t length, std::uint16_t column, std::uint16_t row,
           std::vector<RowStep>& steps, int& slots) {
    std::vector<Entry> stack;
    const auto next_slot = [&stack] { return stack.empty() ? 0 : stack.back().first + stack.back().slots; };
    const auto push = [&](int n, bool range) {
        stack.push_back(Entry{next_slot(), n, range});
        slots = std::max(slots, next_slot());
        return slots <= row_slot_limit && static_cast<int>(stack.size()) <= deepest_stack;
    };
    const auto load = [&](std::uint16_t c, std::uint16_t r, bool in_range, int slot) {
        RowStep s = step_of(RowCode::load);
        s.slot = static_cast<std::uint8_t>(slot);
        s.column = c;
        s.row = r;
        s.in_range = in_range;
        steps.push_back(s);
    };
    if (length == 0 || code[0] == opcode::link_reference) return false;
    for (std::size_t at = 0; at < length;) {
        const std::uint8_t* operands = code + at + 1;
        const std::size_t size = instruction_length(code + at, length - at);
        if (size == 0) return false;
        RowStep s{};
        switch (code[at]) {
            case opcode::end_of_formula:
                return stack.size() == 1 && !stack.front().range && !steps.empty();
            case opcode::parenthesis_marker:
            case opcode::unary_plus:
                break;
            case opcode::number_constant: {
                std::uint64_t packed = 0;
                for (int i = number_operand_size - 1; i >= 0; --i) packed = packed << 8 | operands[i];
                const StackValue v = unpack(packed);
                s = constant_step(v.is_string() ? constants::err : v);
                s.slot = static_cast<std::uint8_t>(next_slot());
                steps.push_back(s);
                if (!push(1, false)) return false;
                break;
            }
            case opcode::integer_constant:
                s = constant_step(soft::from_integer16(static_cast<std::int16_t>(word_at(operands))));
                s.slot = static_cast<std::uint8_t>(next_slot());
                steps.push_back(s);
                if (!push(1, false)) return false;
                break;
            case opcode::cell_reference: {
                const std::uint16_t c = resolve_column(word_at(operands), column);
                const std::uint16_t r = resolve_row(word_at(operands + 2), row);
                load(c, r, false, next_slot());
                if (!push(1, false)) return false;
                stack.back().load = static_cast<int>(steps.size()) - 1;
                break;
            }
            case opcode::range_reference: {
                const std::uint16_t c1 = resolve_column(word_at(operands), column);
                const std::uint16_t r1 = resolve_row(word_at(operands + 2), row);
                const std::uint16_t c2 = resolve_column(word_at(operands + 4), column);
                const std::uint16_t r2 = resolve_row(word_at(operands + 6), row);
                const CellRange range{std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2)};
                if (range.cell_count() > most_range_cells) return false;
                int slot = next_slot();
                for (std::uint16_t c = range.first_column; c <= range.last_column; ++c) {
                    for (std::uint16_t r = range.first_row; r <= range.last_row; ++r) load(c, r, true, slot++);
                }
                if (!push(static_cast<int>(range.cell_count()), true)) return false;
                break;
            }
            default: {
                const std::uint8_t c = code[at];
                const bool known = c >= opcode::first_function && c <= opcode::last_function ? function_step(c, s)
                                                                                             : operator_step(c, s);
                if (!known) return false;
                if (s.code == RowCode::constant) {
                    s.slot = static_cast<std::uint8_t>(next_slot());
                    steps.push_back(s);
                    if (!push(1, false)) return false;
                    break;
                }
                const int n = is_list(s.code) ? operands[0] : operand_count(s, c);
                if (n < 1 || static_cast<int>(stack.size()) < n) return false;
                const Entry first = stack[stack.size() - static_cast<std::size_t>(n)];
                for (std::size_t i = stack.size() - static_cast<std::size_t>(n); i < stack.size(); ++i) {
                    if (stack[i].range && !is_list(s.code)) return false;
                }
                s.slot = static_cast<std::uint8_t>(first.first);
                s.count = static_cast<std::uint8_t>(next_slot() - first.first);
                if (reads_cells(s.code)) read_loaded_cells(stack, steps, s);
                stack.resize(stack.size() - static_cast<std::size_t>(n));
                steps.push_back(s);
                if (!push(1, false)) return false;
                break;
            }
        }
        at += size;
    }
    return false;  // no end code
}

// --- running --------------------------------------------------------------------

// The loops over a block are functions of their own with every operation
// inlined into them (flatten): inlined into the steps' switch instead, they
// would leave the operations out of line for the inliner's budget.
template <typename Compute>
[[gnu::noinline, gnu::flatten]] void each_one(RowValue* a, std::size_t n, Compute compute) {
    for (std::size_t j = 0; j < n; ++j) {
        const StackValue x = stack_value(a[j]);
        a[j] = row_value(x.is_special() ? x : compute(x));
    }
}

// The comparisons: 1 when the order of left against right (-1, 0, +1) is
// one of those that make the relation hold, else 0.
template <bool Below, bool Equal, bool Above>
StackValue relation(StackValue x, StackValue y) {
    const int order = soft::compare(x, y);
    const bool holds = order < 0 ? Below : order == 0 ? Equal : Above;
    return holds ? constants::one : constants::zero;
}

StackValue truth_value(bool holds) { return holds ? constants::one : constants::zero; }

// The steps of the list functions on one record's arguments, in slots of a
// stride apart, from the last to the first as the list walk takes them.
struct ListArguments {
    const RowValue* first;
    std::size_t stride;
    int count;
    const StackValue operator[](int i) const { return stack_value(first[static_cast<std::size_t>(i) * stride]); }
};

StackValue add_step(StackValue sum, StackValue x) {
    if (sum.is_special() || x.is_special()) return special_of(sum.is_err() || x.is_err());
    return soft::add(sum, x);
}

StackValue divide_step(StackValue x, StackValue y) {
    if (x.is_special() || y.is_special()) return special_of(x.is_err() || y.is_err());
    return soft::divide(x, y);
}

StackValue multiply_step(StackValue x, StackValue y) {
    if (x.is_special() || y.is_special()) return special_of(x.is_err() || y.is_err());
    return soft::multiply(x, y);
}

StackValue subtract_step(StackValue x, StackValue y) {
    if (x.is_special() || y.is_special()) return special_of(x.is_err() || y.is_err());
    return soft::subtract(x, y);
}

// 0 + x, or x + 0: x itself for a number with its leading one (every number
// the engine makes, every field's but a subnormal's), which the addition
// leaves as it is; the addition for the others.
inline StackValue plus_zero(StackValue x) {
    const bool normal = !x.is_special() && (x.mantissa & mantissa_leading_one) != 0;
    return normal ? x : add_step(constants::zero, x);
}

// The sum and the number of items (arguments, and the cells of a range
// that are not empty).
inline StackValue sum_of(const ListArguments& args, std::int32_t& items) {
    StackValue sum = constants::zero;
    items = 0;
    for (int i = args.count - 1; i >= 0; --i) {
        const StackValue x = args[i];
        if (is_empty_cell(x)) continue;
        sum = items++ == 0 ? plus_zero(x) : add_step(sum, x);
    }
    return sum;
}

// The smaller (Larger false) or larger of the accumulator and each item; an
// equal item replaces the accumulator.
template <bool Larger>
StackValue extreme_of(const ListArguments& args) {
    StackValue best = Larger ? constants::most_negative : constants::largest;
    for (int i = args.count - 1; i >= 0; --i) {
        const StackValue x = args[i];
        if (is_empty_cell(x)) continue;
        if (best.is_special() || x.is_special()) {
            best = special_of(best.is_err() || x.is_err());
        } else if ((soft::compare(best, x) < 0) == Larger) {
            best = x;
        }
    }
    return best;
}

// q/n - (s/n)^2, with the sum of squares q kept as a stored (rounded)
// value at each step and the sum s stored once.
StackValue variance_of(const ListArguments& args) {
    std::uint64_t sum_of_squares = pack(constants::zero);
    StackValue sum = constants::zero;
    std::int32_t items = 0;
    for (int i = args.count - 1; i >= 0; --i) {
        const StackValue x = args[i];
        if (is_empty_cell(x)) continue;
        const StackValue square = multiply_step(x, x);
        if (items++ == 0) {
            sum_of_squares = pack(plus_zero(square));
            sum = plus_zero(x);
        } else {
            sum_of_squares = pack(add_step(square, unpack(sum_of_squares)));
            sum = add_step(sum, x);
        }
    }
    const StackValue n = soft::from_integer32(items);
    const StackValue mean_of_squares = divide_step(unpack(sum_of_squares), n);
    const StackValue mean = divide_step(unpack(pack(sum)), n);
    return subtract_step(mean_of_squares, multiply_step(mean, mean));
}

}  // namespace

RowProgram RowProgram::of(const std::uint8_t* bytecode, std::size_t length, std::uint16_t column, std::uint16_t row) {
    RowProgram p;
    if (!build(bytecode, length, column, row, p.steps_, p.slots_)) {
        p.steps_.clear();
        p.slots_ = 0;
    }
    return p;
}

bool RowProgram::runs(const RecordTable& table, bool host_reader) const {
    if (!usable()) return false;
    if (!host_reader) return true;
    const auto is_field = [&table](std::uint16_t column, std::uint16_t row) {
        return row == table.row && table.by_column[column] != nullptr;
    };
    return std::all_of(steps_.begin(), steps_.end(), [&](const RowStep& s) {
        if (s.code == RowCode::load) return is_field(s.column, s.row);
        return std::all_of(std::begin(s.operands), std::end(s.operands),
                           [&](const RowCell& c) { return !c.read || is_field(c.column, c.row); });
    });
}

RowRun::RowRun(const RowProgram& program, const RecordTable& table)
    : program_(program),
      table_(table),
      block_(
          std::min(row_block_limit, row_block_values / static_cast<std::size_t>(std::max(1, program.slot_count())))) {}

void RowRun::load(std::size_t into, std::uint16_t column, std::uint16_t row, bool in_range, std::size_t first,
                  std::size_t count) {
    RowValue* v = slot(into);
    const kalven_column* field = row == table_.row ? table_.by_column[column] : nullptr;
    if (field == nullptr) {
        // Not a field: there is no host reader (RowProgram::runs), so the
        // cell is empty.
        const RowValue empty = in_range ? empty_cell : row_value(constants::zero);
        std::fill(v, v + count, empty);
        return;
    }
    const double* numbers = field->numbers + first;
    if (field->kinds == nullptr) {
        for (std::size_t j = 0; j < count; ++j) v[j] = row_value(field_value(numbers[j]));
        return;
    }
    const std::uint8_t* kinds = field->kinds + first;
    for (std::size_t j = 0; j < count; ++j) {
        switch (kinds[j]) {
            case KALVEN_CELL_NUMBER:
                v[j] = row_value(field_value(numbers[j]));
                break;
            case KALVEN_CELL_EMPTY:
                v[j] = in_range ? empty_cell : row_value(constants::zero);
                break;
            case KALVEN_CELL_NA:
                v[j] = row_value(constants::na);
                break;
            case KALVEN_CELL_STRING:
                defer_[j] = 1;
                any_deferred_ = true;
                v[j] = row_value(constants::err);
                break;
            default:  // KALVEN_CELL_ERR: bind_columns let no other kind through
                v[j] = row_value(constants::err);
                break;
        }
    }
}

// The numbers of a cell operand the step reads itself, when it is a field
// of numbers only; otherwise the cell is loaded into the operand's slot
// and null returned, as for an operand that is no cell.
const double* RowRun::numbers_of(const RowStep& step, int operand, std::size_t first, std::size_t count) {
    const RowCell& cell = step.operands[operand];
    if (!cell.read) return nullptr;
    const kalven_column* field = cell.row == table_.row ? table_.by_column[cell.column] : nullptr;
    if (field != nullptr && field->kinds == nullptr) return field->numbers + first;
    load(step.slot + static_cast<std::size_t>(operand), cell.column, cell.row, false, first, count);
    return nullptr;
}

// The operands of two-operand steps: a slot, or a field's numbers.
struct SlotOperand {
    const RowValue* values;
    StackValue operator[](std::size_t j) const { return stack_value(values[j]); }
};
struct NumberOperand {
    const double* numbers;
    StackValue operator[](std::size_t j) const { return field_value(numbers[j]); }
};

// A record's value as kalven_value holds it: the number rounded as stored,
// or 0 and the kind.
inline void put_value(const StackValue& x, double& number, std::uint8_t& kind) {
    if (!x.is_special()) {
        number = std::bit_cast<double>(pack(x));
        kind = KALVEN_NUMBER;
    } else {
        number = 0;
        kind = x.is_na() ? KALVEN_NA : KALVEN_ERR;
    }
}

// The step's values into its slot and, for the last step (Final), into the
// records' numbers and kinds as well.
template <bool Final, typename Left, typename Right, typename Compute>
inline void each_pair(RowValue* out, Left left, Right right, std::size_t n, Compute compute, double* numbers,
                      std::uint8_t* kinds) {
    for (std::size_t j = 0; j < n; ++j) {
        const StackValue x = left[j];
        const StackValue y = right[j];
        const StackValue r = x.is_special() || y.is_special() ? special_of(x.is_err() || y.is_err()) : compute(x, y);
        out[j] = row_value(r);
        if constexpr (Final) put_value(r, numbers[j], kinds[j]);
    }
}

template <bool Final, typename Compute>
[[gnu::noinline, gnu::flatten]] void RowRun::pair_of(RowValue* a, const double* left, const double* right,
                                                     std::size_t count, Compute compute, double* numbers,
                                                     std::uint8_t* kinds) {
    const RowValue* b = a + block_;
    if (left != nullptr && right != nullptr) {
        each_pair<Final>(a, NumberOperand{left}, NumberOperand{right}, count, compute, numbers, kinds);
    } else if (left != nullptr) {
        each_pair<Final>(a, NumberOperand{left}, SlotOperand{b}, count, compute, numbers, kinds);
    } else if (right != nullptr) {
        each_pair<Final>(a, SlotOperand{a}, NumberOperand{right}, count, compute, numbers, kinds);
    } else {
        each_pair<Final>(a, SlotOperand{a}, SlotOperand{b}, count, compute, numbers, kinds);
    }
}

template <typename Compute>
void RowRun::two(const RowStep& step, std::size_t first, std::size_t count, Compute compute) {
    RowValue* a = slot(step.slot);
    const double* left = numbers_of(step, 0, first, count);
    const double* right = numbers_of(step, 1, first, count);
    if (&step == &program_.steps().back()) {
        pair_of<true>(a, left, right, count, compute, out_numbers_, out_kinds_);
        written_ = true;
    } else {
        pair_of<false>(a, left, right, count, compute, nullptr, nullptr);
    }
}

// Each record's list, reduced to its value in the first slot.
template <typename Reduce>
[[gnu::noinline, gnu::flatten]] void each_list(RowValue* out, std::size_t stride, int items, std::size_t count,
                                               Reduce reduce) {
    for (std::size_t j = 0; j < count; ++j) out[j] = row_value(reduce(ListArguments{out + j, stride, items}));
}

void RowRun::list(const RowStep& step, std::size_t count) {
    RowValue* out = slot(step.slot);
    switch (step.code) {
        case RowCode::sum:
            each_list(out, block_, step.count, count, [](const ListArguments& args) {
                std::int32_t items;
                return sum_of(args, items);
            });
            break;
        case RowCode::average:
            each_list(out, block_, step.count, count, [](const ListArguments& args) {
                std::int32_t items;
                const StackValue sum = sum_of(args, items);
                return divide_step(sum, soft::from_integer32(items));
            });
            break;
        case RowCode::count:
            each_list(out, block_, step.count, count, [](const ListArguments& args) {
                std::int32_t items = 0;
                for (int i = 0; i < args.count; ++i) items += is_empty_cell(args[i]) ? 0 : 1;
                return soft::from_integer32(items);
            });
            break;
        case RowCode::minimum:
            each_list(out, block_, step.count, count,
                      [](const ListArguments& args) { return extreme_of<false>(args); });
            break;
        case RowCode::maximum:
            each_list(out, block_, step.count, count, [](const ListArguments& args) { return extreme_of<true>(args); });
            break;
        case RowCode::variance:
            each_list(out, block_, step.count, count, [](const ListArguments& args) { return variance_of(args); });
            break;
        default:  // standard deviation
            each_list(out, block_, step.count, count, [](const ListArguments& args) {
                const StackValue variance = variance_of(args);
                return variance.is_special() ? variance : soft::square_root(variance);
            });
            break;
    }
}

std::size_t RowRun::run(std::size_t first, std::size_t count, double* numbers, std::uint8_t* kinds) {
    std::fill(defer_, defer_ + count, std::uint8_t{0});
    any_deferred_ = false;
    written_ = false;
    out_numbers_ = numbers;
    out_kinds_ = kinds;
    for (const RowStep& step : program_.steps()) {
        RowValue* a = slot(step.slot);
        const RowValue* b = a + block_;
        switch (step.code) {
            case RowCode::load:
                load(step.slot, step.column, step.row, step.in_range, first, count);
                break;
            case RowCode::constant:
                std::fill(a, a + count, step.constant);
                break;
            case RowCode::negate:
                each_one(a, count, [](StackValue x) { return soft::negate(x); });
                break;
            case RowCode::logical_not:
                each_one(a, count, [](StackValue x) { return truth_value(x.is_zero()); });
                break;
            case RowCode::unary:
                each_one(a, count, [this, f = step.function.unary](StackValue x) { return f(scratch_, x); });
                break;
            case RowCode::add:
                two(step, first, count, [](StackValue x, StackValue y) { return soft::add(x, y); });
                break;
            case RowCode::subtract:
                two(step, first, count, [](StackValue x, StackValue y) { return soft::subtract(x, y); });
                break;
            case RowCode::multiply:
                two(step, first, count, [](StackValue x, StackValue y) { return soft::multiply(x, y); });
                break;
            case RowCode::divide:
                two(step, first, count, [](StackValue x, StackValue y) { return soft::divide(x, y); });
                break;
            case RowCode::binary:
                two(step, first, count,
                    [this, f = step.function.binary](StackValue x, StackValue y) { return f(scratch_, x, y); });
                break;
            case RowCode::equal:
                two(step, first, count, [](StackValue x, StackValue y) { return relation<false, true, false>(x, y); });
                break;
            case RowCode::not_equal:
                two(step, first, count, [](StackValue x, StackValue y) { return relation<true, false, true>(x, y); });
                break;
            case RowCode::less_or_equal:
                two(step, first, count, [](StackValue x, StackValue y) { return relation<true, true, false>(x, y); });
                break;
            case RowCode::greater_or_equal:
                two(step, first, count, [](StackValue x, StackValue y) { return relation<false, true, true>(x, y); });
                break;
            case RowCode::less:
                two(step, first, count, [](StackValue x, StackValue y) { return relation<true, false, false>(x, y); });
                break;
            case RowCode::greater:
                two(step, first, count, [](StackValue x, StackValue y) { return relation<false, false, true>(x, y); });
                break;
            case RowCode::logical_and:
                two(step, first, count,
                    [](StackValue x, StackValue y) { return truth_value(!x.is_zero() && !y.is_zero()); });
                break;
            case RowCode::logical_or:
                two(step, first, count,
                    [](StackValue x, StackValue y) { return truth_value(!x.is_zero() || !y.is_zero()); });
                break;
            case RowCode::if_: {
                const RowValue* if_false = b + block_;
                for (std::size_t j = 0; j < count; ++j) {
                    const StackValue condition = stack_value(a[j]);
                    if (condition.is_special()) continue;  // NA or ERR: the result
                    // A negative zero is true.
                    const bool holds = condition.kind == kind_negative || !condition.is_zero();
                    a[j] = holds ? b[j] : if_false[j];
                }
                break;
            }
            case RowCode::ternary: {
                const RowValue* c = b + block_;
                for (std::size_t j = 0; j < count; ++j) {
                    const StackValue x = stack_value(a[j]), y = stack_value(b[j]), z = stack_value(c[j]);
                    a[j] = row_value(x.is_special() || y.is_special() || z.is_special()
                                         ? special_of(x.is_err() || y.is_err() || z.is_err())
                                         : step.function.ternary(scratch_, x, y, z));
                }
                break;
            }
            case RowCode::quaternary: {
                const RowValue* c = b + block_;
                const RowValue* d = c + block_;
                for (std::size_t j = 0; j < count; ++j) {
                    const StackValue w = stack_value(a[j]), x = stack_value(b[j]), y = stack_value(c[j]),
                                     z = stack_value(d[j]);
                    a[j] = row_value(w.is_special() || x.is_special() || y.is_special() || z.is_special()
                                         ? special_of(w.is_err() || x.is_err() || y.is_err() || z.is_err())
                                         : step.function.quaternary(scratch_, w, x, y, z));
                }
                break;
            }
            default:
                list(step, count);
                break;
        }
    }
    // The values, as kalven_value holds them, unless the last step wrote
    // them; a deferred record's are the interpreter's to write.
    if (!written_) {
        const RowValue* v = slot(0);
        for (std::size_t j = 0; j < count; ++j) put_value(stack_value(v[j]), numbers[j], kinds[j]);
    }
    std::size_t deferred = 0;
    if (any_deferred_) {
        for (std::size_t j = 0; j < count; ++j) {
            if (defer_[j] != 0) deferred_[deferred++] = static_cast<std::uint16_t>(j);
        }
    }
    return deferred;
}

}  // namespace kalven
