// The entry points that run prepared formulas: at one cell, and once per
// record of a table.
#include <algorithm>
#include <cstddef>

#include "base/instance.h"
#include "engine/prepared_formula.h"
#include "engine/request.h"
#include "evaluator/cells.h"
#include "evaluator/interpreter.h"
#include "evaluator/records.h"
#include "evaluator/row_program.h"
#include "evaluator/stack.h"
#include "kalven/kalven.h"

namespace kalven {
namespace {

// A current cell's column 0..255 and row 1..8192.
bool is_cell(std::uint16_t column, std::uint16_t row) {
    return column <= last_column && row >= 1 && row <= last_row + 1;
}

// Where the texts of kalven_run_rows_with_texts go, and which.
struct TextRequest {
    int which;  // KALVEN_TEXTS_OF_STRINGS or KALVEN_TEXTS_OF_ALL
    kalven_text_sink sink;
    void* context;

    bool wants(std::uint8_t kind) const { return which == KALVEN_TEXTS_OF_ALL || kind == KALVEN_STRING; }
};

// The instance reads the records' cells for the time of one call; its own
// reader is the host's again afterwards, whatever happens.
class RecordReading {
public:
    RecordReading(Instance& in, RecordCells& cells) : in_(in), host_(in.evaluation.cells) {
        cells.host = host_;
        in.evaluation.cells = CellSource{read_record_cell, &cells};
    }
    ~RecordReading() { in_.evaluation.cells = host_; }
    RecordReading(const RecordReading&) = delete;
    RecordReading& operator=(const RecordReading&) = delete;

private:
    Instance& in_;
    CellSource host_;
};

// One record through the interpreter, at the formula's compile cell: its
// value and kind, and its text when asked for.
void run_record(Instance& in, const kalven_formula& f, std::size_t k, double* numbers, std::uint8_t* kinds,
                const TextRequest* texts) {
    reset_stack(in);
    evaluate(in, f.bytecode.data(), f.column, f.row);
    kalven_value value;
    describe_top(in, value);
    numbers[k] = value.number;
    kinds[k] = static_cast<std::uint8_t>(value.kind);
    if (texts != nullptr && texts->wants(kinds[k])) {
        write_result_text(in, value.text);
        texts->sink(texts->context, k, value.text);
    }
}

// The text of a value the row program computed, as the interpreter's would
// be formatted.
void put_text(Instance& in, const StackValue& value, std::size_t k, const TextRequest& texts) {
    reset_stack(in);
    push(in, value);
    char text[KALVEN_RESULT_SIZE];
    write_result_text(in, text);
    texts.sink(texts.context, k, text);
}

// The records through the row program, a block at a time, and the records
// it leaves through the interpreter, each as it comes; `at` follows the
// record the interpreter runs.
void run_with_program(Instance& in, const kalven_formula& f, const RecordTable& table, RecordCells& cells,
                      double* numbers, std::uint8_t* kinds, const TextRequest* texts, std::size_t& at) {
    RowRun run(f.row_program, table);
    const std::size_t block = run.block_size();
    const bool every_text = texts != nullptr && texts->which == KALVEN_TEXTS_OF_ALL;
    const auto interpret = [&](std::size_t k) {
        at = k;
        cells.record = k;
        run_record(in, f, k, numbers, kinds, texts);
    };
    for (std::size_t first = 0; first < table.count; first += block) {
        const std::size_t count = std::min(block, table.count - first);
        const std::size_t deferred = run.run(first, count, numbers + first, kinds + first);
        if (every_text) {
            for (std::size_t j = 0; j < count; ++j) {
                if (run.is_deferred(j)) {
                    interpret(first + j);
                } else {
                    put_text(in, run.result(j), first + j, *texts);
                }
            }
        } else {
            for (std::size_t i = 0; i < deferred; ++i) interpret(first + run.deferred()[i]);
        }
    }
}

std::uint16_t run_rows(Instance& in, const kalven_formula* formula, std::size_t row_count, const kalven_column* columns,
                       std::size_t column_count, double* numbers, std::uint8_t* kinds, const TextRequest* texts) {
    const kalven_formula* f = usable_formula(formula);
    if (f == nullptr) return result_not_a_formula;
    RecordTable table;
    if (!bind_columns(table, columns, column_count, row_count, f->row)) return result_not_a_formula;
    if (row_count == 0) return result_success;
    if (numbers == nullptr || kinds == nullptr) return result_not_a_formula;
    RecordCells cells{&table, 0, {}};
    const bool host_reader = has_cell_reader(in);
    const RecordReading reading(in, cells);
    std::size_t k = 0;  // the record the interpreter runs
    try {
        if (f->row_program.runs(table, host_reader)) {
            run_with_program(in, *f, table, cells, numbers, kinds, texts, k);
        } else {
            for (; k < row_count; ++k) {
                cells.record = k;
                run_record(in, *f, k, numbers, kinds, texts);
            }
        }
    } catch (const FatalError&) {
        // The records from the one that failed on hold no value.
        for (; k < row_count; ++k) {
            numbers[k] = 0;
            kinds[k] = 0;
        }
        throw;
    }
    return result_success;
}

}  // namespace
}  // namespace kalven

using namespace kalven;

extern "C" {

KALVEN_API uint16_t kalven_run(uint16_t handle, const kalven_formula* formula, uint16_t column, uint16_t row,
                               kalven_value* out) {
    return run_on_instance(handle, [=](Instance& in) -> std::uint16_t {
        const kalven_formula* f = usable_formula(formula);
        if (f == nullptr || out == nullptr || !is_cell(column, row)) return result_not_a_formula;
        reset_stack(in);
        evaluate(in, f->bytecode.data(), column, static_cast<std::uint16_t>(row - 1));
        kalven_value value;
        describe_top(in, value);
        write_result_text(in, value.text);
        *out = value;
        return result_success;
    });
}

KALVEN_API uint16_t kalven_run_rows(uint16_t handle, const kalven_formula* formula, size_t row_count,
                                    const kalven_column* columns, size_t column_count, double* numbers,
                                    uint8_t* kinds) {
    return run_on_instance(handle, [=](Instance& in) -> std::uint16_t {
        return run_rows(in, formula, row_count, columns, column_count, numbers, kinds, nullptr);
    });
}

KALVEN_API uint16_t kalven_run_rows_with_texts(uint16_t handle, const kalven_formula* formula, size_t row_count,
                                               const kalven_column* columns, size_t column_count, double* numbers,
                                               uint8_t* kinds, int which, kalven_text_sink sink, void* context) {
    return run_on_instance(handle, [=](Instance& in) -> std::uint16_t {
        if (sink == nullptr || (which != KALVEN_TEXTS_OF_STRINGS && which != KALVEN_TEXTS_OF_ALL)) {
            return result_not_a_formula;
        }
        const TextRequest texts{which, sink, context};
        return run_rows(in, formula, row_count, columns, column_count, numbers, kinds, &texts);
    });
}

}  // extern "C"
