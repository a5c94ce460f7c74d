/*
 * Times each software operation next to the matching hardware double operation, so a pair of
 * results can be read as a ratio. The binary pair feeds the same two constants to both sides, and
 * the one-operand runs push a value on an instance's evaluation stack, call the operation and look
 * at the top. Every input and result passes through DoNotOptimize, which keeps the compiler from
 * folding or dropping the work. Nothing runs until register_micro_benchmarks has handed the
 * functions to the benchmark library.
 */
#include "micro.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/instance.h"
#include "convert/format.h"
#include "evaluator/numeric_operations.h"
#include "evaluator/stack.h"
#include "evaluator/text_sink.h"
#include "numeric/arithmetic.h"
#include "numeric/elementary.h"

namespace bench {
namespace {

using kalven::StackValue;

// DoNotOptimize makes the compiler treat d as unknown, so an expression such as hard(x) * hard(y)
// on constants is computed in every pass instead of once at compile time.
double hard(double d) {
    benchmark::DoNotOptimize(d);
    return d;
}

// Copies the bit pattern of the double, 1.0 giving 0x3FF0000000000000, and unpacks that, so both
// sides of a pair start from exactly the same number.
StackValue soft_value(double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    return kalven::unpack(bits);
}

template <typename Op>
void soft_binary(benchmark::State& state, Op op) {
    StackValue a = soft_value(1.2345678901234), b = soft_value(0.987654321);
    for (auto _ : state) {
        // Without these two, op(a, b) has the same inputs in every pass and could be moved out of
        // the loop.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
        StackValue r = op(a, b);
        benchmark::DoNotOptimize(r);
    }
}

template <typename Op>
void hard_binary(benchmark::State& state, Op op) {
    for (auto _ : state) {
        double r = op(hard(1.2345678901234), hard(0.987654321));
        benchmark::DoNotOptimize(r);
    }
}

// A stack operation on one operand, on a data block of its own.
template <typename Op>
void soft_unary_on_stack(benchmark::State& state, Op op) {
    // Square root and sine are registered with the same Op type, so they share this one static
    // block; the assignment below clears what an earlier run left in it.
    static kalven::Instance in;
    in = kalven::initial_data_block();
    const StackValue x = soft_value(0.7853981633974483);
    for (auto _ : state) {
        // -1 is the empty stack. Resetting it in each pass gives op the same x again, not its own
        // last result, and keeps the stack from growing.
        in.evaluation.stack_top = -1;
        kalven::push(in, x);
        op(in);
        benchmark::DoNotOptimize(kalven::top(in));
    }
}

void general_style(benchmark::State& state) {
    static kalven::Instance in;
    in = kalven::initial_data_block();
    const StackValue x = soft_value(1.0 / 3.0);
    for (auto _ : state) {
        in.evaluation.stack_top = -1;
        kalven::push(in, x);
        kalven::attach_work_buffer(in);
        kalven::format_value(in, kalven::format_general, 0);
        // The terminator has to be written while the work buffer is still attached, so it comes
        // after the value and before detach_sink.
        kalven::put_character(in, '\0');
        kalven::detach_sink(in);
        benchmark::DoNotOptimize(in.work_buffer);
    }
}

void hard_general_style(benchmark::State& state) {
    char text[64];
    for (auto _ : state) {
        std::snprintf(text, sizeof text, "%.10g", hard(1.0 / 3.0));
        benchmark::DoNotOptimize(text);
    }
}

}  // namespace

void register_micro_benchmarks() {
    // The explicit pointer types make both sides call through a plain function pointer; the
    // hardware lambdas capture nothing and so convert to one.
    benchmark::RegisterBenchmark("BM_soft_add", soft_binary<StackValue (*)(StackValue, StackValue)>,
                                 &kalven::soft::add);
    benchmark::RegisterBenchmark("BM_hard_add", hard_binary<double (*)(double, double)>,
                                 [](double a, double b) { return a + b; });
    benchmark::RegisterBenchmark("BM_soft_multiply", soft_binary<StackValue (*)(StackValue, StackValue)>,
                                 &kalven::soft::multiply);
    benchmark::RegisterBenchmark("BM_hard_multiply", hard_binary<double (*)(double, double)>,
                                 [](double a, double b) { return a * b; });
    benchmark::RegisterBenchmark("BM_soft_divide", soft_binary<StackValue (*)(StackValue, StackValue)>,
                                 &kalven::soft::divide);
    benchmark::RegisterBenchmark("BM_hard_divide", hard_binary<double (*)(double, double)>,
                                 [](double a, double b) { return a / b; });
    benchmark::RegisterBenchmark("BM_soft_square_root", soft_unary_on_stack<void (*)(kalven::Instance&)>,
                                 &kalven::square_root);
    benchmark::RegisterBenchmark("BM_hard_square_root", [](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(std::sqrt(hard(0.7853981633974483)));
    });
    benchmark::RegisterBenchmark("BM_soft_sine", soft_unary_on_stack<void (*)(kalven::Instance&)>, &kalven::sine);
    benchmark::RegisterBenchmark("BM_hard_sine", [](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(std::sin(hard(0.7853981633974483)));
    });
    benchmark::RegisterBenchmark("BM_soft_general_style", general_style);
    benchmark::RegisterBenchmark("BM_hard_general_style", hard_general_style);
}

}  // namespace bench
