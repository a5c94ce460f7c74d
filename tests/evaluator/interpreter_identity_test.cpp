// The interpreter's loop, which runs numbers, parentheses and arithmetic
// itself, against its definition with every code through the handler table
// (tests/differential.h): the same error, the same data block, the same
// texts, on compiled formulas and on random bytecode.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "base/functions.h"
#include "compiler/compiler.h"
#include "differential.h"
#include "evaluator/cells.h"
#include "evaluator/interpreter.h"
#include "formula_generator.h"
#include "support.h"

namespace kalven {
namespace {

using testing::fresh_instance;
using testing::MessageCapture;

TEST(InterpreterIdentity, CompiledFormulas) {
    MessageCapture quiet;
    testing::FormulaGenerator generator(0x494E5450);  // fixed seed
    int compiled = 0;
    for (int i = 0; i < 30000; ++i) {
        Instance& in = fresh_instance();
        const std::string text = generator.formula();
        std::memcpy(in.work_buffer, text.c_str(), text.size() + 1);
        try {
            if (compile(in, 0) == compile_failed) continue;
        } catch (const FatalError&) {
            continue;
        }
        ++compiled;
        ASSERT_EQ(differential::check_evaluation(in), "") << text;
    }
    EXPECT_GT(compiled, 15000);
}

// Codes the compiler never writes, operands cut off by the end of the
// buffer, and stacks that overflow.
TEST(InterpreterIdentity, RandomBytecode) {
    MessageCapture quiet;
    std::uint32_t state = 271828;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<std::uint8_t>(state >> 24);
    };
    const std::uint8_t common[] = {0x00, 0x04, 0x05, 0x05, 0x05, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x17, 0x06, 0x1F, 0x20};
    for (int run = 0; run < 20000; ++run) {
        Instance& in = fresh_instance();
        const int length = 1 + next() % 96;
        for (int i = 0; i < length; ++i) {
            const std::uint8_t b = next();
            in.bytecode[i] = b < 0xC0 ? common[b % sizeof common] : static_cast<std::uint8_t>(b % 0x7A);
        }
        if (run % 5 == 0) {
            // The operands of the last codes run to the buffer's end.
            const int start = bytecode_buffer_size - length;
            std::memmove(in.bytecode + start, in.bytecode, static_cast<std::size_t>(length));
            ASSERT_EQ(differential::check_evaluation(in, static_cast<std::uint16_t>(start)), "") << "run " << run;
            continue;
        }
        in.bytecode[length] = 0x03;
        ASSERT_EQ(differential::check_evaluation(in), "") << "run " << run;
    }
}

// Calls of every function with arguments of every kind, nested now and
// then: what the complete mode's handlers meet.
class CallGenerator {
public:
    explicit CallGenerator(std::uint32_t seed) : state_(seed) {}

    std::string call(int depth) {
        const FunctionDefinition* f;
        do {
            f = &function_row(static_cast<int>(pick(function_count)));
        } while (!f->has_name_slot);
        std::string text(f->name);
        if (f->argument_count() == 0) return text;
        const int count = f->takes_count_byte() ? 1 + static_cast<int>(pick(4)) : f->argument_count();
        for (int i = 0; i < count; ++i) text += (i > 0 ? "," : "") + argument(depth);
        return text + ")";
    }

private:
    std::uint32_t pick(std::uint32_t n) {
        state_ = state_ * 1664525u + 1013904223u;
        return (state_ >> 8) % n;
    }

    std::string argument(int depth) {
        static const char* const numbers[] = {"0",     "1",   "2",   "-1",  "3.7",   "60",
                                              "73050", "0.5", "255", "1E9", "-0.25", "15"};
        static const char* const texts[] = {"",        "ABC",    "  A  B ",  "?B*",      "~X",        "15-MAR-94",
                                            "3/15/94", "MAR-94", "12:30 PM", "23:59:59", "B3",        "$C$2",
                                            "ADDRESS", "TYPE",   "1,5",      " 12.5 ",   "A\xC4\xDF", "CONTENTS"};
        static const char* const references[] = {"A1", "B2", "C3..A1", "A1..D4", "B1..B4", "A1..A1", "D4"};
        switch (pick(depth > 0 ? 7 : 6)) {
            case 0:
            case 1:
                return numbers[pick(std::size(numbers))];
            case 2:
                return std::string("\"") + texts[pick(std::size(texts))] + "\"";
            case 3:
                return pick(2) ? "@NA" : "@ERR";
            case 4:
            case 5:
                return references[pick(std::size(references))];
            default:
                return call(depth - 1);
        }
    }

    std::uint32_t state_;
};

// A sheet of every kind of cell: numbers, texts an address or a date, NA,
// ERR and empty cells.
void read_identity_cell(void*, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
    static const char* const texts[] = {"B3", "dev", "15-mar-94", "Dept", "x"};
    switch ((column * 3 + row) % 6) {
        case 0:
            return;
        case 1:
            out->kind = KALVEN_CELL_NUMBER;
            out->number = column * 10.5 - row;
            return;
        case 2:
        case 3:
            out->kind = KALVEN_CELL_STRING;
            out->text = texts[(column + row) % 5];
            return;
        case 4:
            out->kind = KALVEN_CELL_NA;
            return;
        default:
            out->kind = KALVEN_CELL_ERR;
            return;
    }
}

TEST(InterpreterIdentity, CompleteFunctionMode) {
    MessageCapture quiet;
    CallGenerator generator(0x46554E43);  // fixed seed
    int compiled = 0;
    for (int i = 0; i < 20000; ++i) {
        Instance& in = fresh_instance();
        in.evaluation.function_mode = Functions::complete;
        if (i % 2 == 0) in.evaluation.cells = CellSource{read_identity_cell, nullptr};
        const std::string text = generator.call(2);
        if (text.size() > static_cast<std::size_t>(longest_formula)) continue;
        std::memcpy(in.work_buffer, text.c_str(), text.size() + 1);
        try {
            if (compile(in, 0) == compile_failed) continue;
        } catch (const FatalError&) {
            continue;
        }
        ++compiled;
        // A run first, so that the range memory (outside the data block)
        // has the room both runs of the check need, and neither moves it.
        try {
            reset_stack(in);
            evaluate(in, in.bytecode, 0, 0);
        } catch (const FatalError&) {
        }
        ASSERT_EQ(differential::check_evaluation(in), "") << text;
        release_range_cells(in);
    }
    EXPECT_GT(compiled, 15000);
}

}  // namespace
}  // namespace kalven
