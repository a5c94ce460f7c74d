// Speed of the engine against its peers: the engine's whole request
// (compile, evaluate, format) on the corpus, muparser on the same formulas,
// and two hardware-double recursive-descent calculators on the arithmetic
// lines (hardware_calculator.h over strtod, strict_calculator.h over
// std::from_chars);
// micro-benchmarks of the software arithmetic beside the hardware operation;
// instance creation; and the list functions over ranges of the host's cells.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "arguments.h"
#include "corpus.h"
#include "hardware_calculator.h"
#include "kalven/kalven.h"
#include "micro.h"
#include "random_formulas.h"
#include "requests.h"
#include "strict_calculator.h"

namespace {

using bench::CorpusLine;

// Loaded on the first call and kept for the rest of the run, so later callers reuse the same lines
// without reading the file again.
const std::vector<CorpusLine>& corpus() {
    static const std::vector<CorpusLine> lines = bench::load_corpus();
    return lines;
}

// Which part of the corpus a benchmark runs, so that the engine and a peer are timed on the same
// formulas.
enum class Lines { all, muparser, arithmetic };

std::vector<std::string> engine_lines(Lines which) {
    std::vector<std::string> out;
    for (const CorpusLine& c : corpus()) {
        if (which == Lines::muparser && c.muparser.empty()) continue;
        // Function calls are written with "@", which the hardware calculator has no rule for; the
        // lines without it are the ones it can share.
        if (which == Lines::arithmetic && c.engine.find('@') != std::string::npos) continue;
        out.push_back(c.engine);
    }
    return out;
}

const std::vector<std::string>& long_formulas() {
    static const std::vector<std::string> lines = bench::load_long_formulas();
    return lines;
}

// The lengths of the sweep, in characters.
constexpr int sweep_lengths[] = {8, 16, 24, 32, 48, 64, 96, 128, 160, 192, 240};

// Random long formulas of the two shapes (random_formulas.h), 40 of 94 to
// 225 characters each from a seed (--random_seed=N, 20300101 unless given);
// and, for the cost of one more character, 16 of each length within 4
// characters of 100, 125, ... 225.
std::uint64_t random_seed = 20300101;
// These serve twice: as the benchmarks' arguments and as the x values of the line fitted in
// sweep_line(), so both uses have to name the same lengths.
constexpr int random_lengths[] = {100, 125, 150, 175, 200, 225};

// Both sets are drawn on the first call for either shape and then kept, so the seed must have its
// final value before a benchmark runs. The engine and the baselines receive the same vectors.
const std::vector<std::string>& random_set(bench::FormulaShape shape) {
    static const std::vector<std::string> arithmetic =
        bench::random_formulas(bench::FormulaShape::arithmetic, random_seed, 40);
    static const std::vector<std::string> powers = bench::random_formulas(bench::FormulaShape::powers, random_seed, 40);
    return shape == bench::FormulaShape::arithmetic ? arithmetic : powers;
}

std::vector<std::string> random_of_length(bench::FormulaShape shape, int length) {
    // Adding the length gives each length a seed of its own: with the default seed, length 100
    // draws from 20300201 and asks for 96 to 104 characters. The engine and the baselines pass the
    // same seed for the same length.
    return bench::random_formulas(shape, random_seed + static_cast<std::uint64_t>(length), 16, length - 4, length + 4);
}

// The requests on an instance of their own, in a function mode.
void engine_requests(benchmark::State& state, const std::vector<std::string>& lines,
                     int mode = KALVEN_FUNCTIONS_FAITHFUL) {
    std::uint16_t handle = 0;
    // The mode is set only if the instance was created, since || stops at the first nonzero
    // result.
    if (CE16CREATEINSTANCE(&handle) != 0 || kalven_set_function_mode(handle, mode) != 0) {
        state.SkipWithError("no instance");
        return;
    }
    bench::run_requests(state, handle, lines);
    // SummaryReporter divides the time of an iteration by this counter, so it must equal the
    // number of formulas one iteration runs.
    state.counters["formulas"] = static_cast<double>(lines.size());
    CE16DESTROYINSTANCE(handle);
}

void BM_engine_all(benchmark::State& s) { engine_requests(s, engine_lines(Lines::all)); }
// The same lines in the complete function mode: its handler table costs
// nothing beside the faithful one's.
void BM_engine_all_complete_mode(benchmark::State& s) {
    engine_requests(s, engine_lines(Lines::all), KALVEN_FUNCTIONS_COMPLETE);
}
// Runs the engine's own text of the lines that also have a muparser form, the counterpart of
// BM_muparser_muparser_lines.
void BM_engine_muparser_lines(benchmark::State& s) { engine_requests(s, engine_lines(Lines::muparser)); }
void BM_engine_arithmetic(benchmark::State& s) { engine_requests(s, engine_lines(Lines::arithmetic)); }
void BM_engine_long(benchmark::State& s) { engine_requests(s, long_formulas()); }
// The argument is the length of the text; one iteration is a single formula, so the summary's time
// is that of the whole text.
void BM_engine_sweep(benchmark::State& s) { engine_requests(s, {bench::sum_of_ones(static_cast<int>(s.range(0)))}); }
void BM_engine_random_arithmetic(benchmark::State& s) {
    engine_requests(s, random_set(bench::FormulaShape::arithmetic));
}
void BM_engine_random_powers(benchmark::State& s) { engine_requests(s, random_set(bench::FormulaShape::powers)); }
void BM_engine_random_arithmetic_length(benchmark::State& s) {
    engine_requests(s, random_of_length(bench::FormulaShape::arithmetic, static_cast<int>(s.range(0))));
}
void BM_engine_random_powers_length(benchmark::State& s) {
    engine_requests(s, random_of_length(bench::FormulaShape::powers, static_cast<int>(s.range(0))));
}

// The remainder takes the sign of x, because the quotient is cut toward zero: mod(-7, 3) is -7 - 3
// * -2 = -1.
double mod(double x, double y) { return x - y * std::trunc(x / y); }
double round_places(double x, double n) {
    const double p = std::pow(10.0, n);
    return std::round(x * p) / p;
}
double integer_part(double x) { return std::trunc(x); }

void BM_muparser_muparser_lines(benchmark::State& state) {
    std::vector<std::string> lines;
    for (const CorpusLine& c : corpus()) {
        if (!c.muparser.empty()) lines.push_back(c.muparser);
    }
    // One parser serves the whole run, so its construction and the function definitions stay
    // outside the timed loop.
    mu::Parser parser;
    parser.DefineFun("mod", mod);
    parser.DefineFun("round", round_places);
    parser.DefineFun("int", integer_part);
    char result[64];
    for (auto _ : state) {
        for (const std::string& line : lines) {
            // Setting the expression anew makes muparser parse the text again for each formula, so
            // parsing is part of the measured time, as it is for the engine.
            parser.SetExpr(line);
            std::snprintf(result, sizeof result, "%.10g", parser.Eval());
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    state.counters["formulas"] = static_cast<double>(lines.size());
}

// Times the path from text to text: the value is printed to ten significant digits inside the
// loop, so formatting counts here too.
void hardware_requests(benchmark::State& state, const std::vector<std::string>& lines) {
    char result[64];
    for (auto _ : state) {
        for (const std::string& line : lines) {
            double value = 0;
            bench::hardware_evaluate(line.c_str(), value);
            std::snprintf(result, sizeof result, "%.10g", value);
            // Keeps the compiler from dropping the formatting as work whose result is never used.
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    state.counters["formulas"] = static_cast<double>(lines.size());
}

void BM_hardware_arithmetic(benchmark::State& s) { hardware_requests(s, engine_lines(Lines::arithmetic)); }
void BM_hardware_long(benchmark::State& s) { hardware_requests(s, long_formulas()); }
void BM_hardware_sweep(benchmark::State& s) {
    hardware_requests(s, {bench::sum_of_ones(static_cast<int>(s.range(0)))});
}
void BM_hardware_random_arithmetic(benchmark::State& s) {
    hardware_requests(s, random_set(bench::FormulaShape::arithmetic));
}
void BM_hardware_random_powers(benchmark::State& s) { hardware_requests(s, random_set(bench::FormulaShape::powers)); }
void BM_hardware_random_arithmetic_length(benchmark::State& s) {
    hardware_requests(s, random_of_length(bench::FormulaShape::arithmetic, static_cast<int>(s.range(0))));
}
void BM_hardware_random_powers_length(benchmark::State& s) {
    hardware_requests(s, random_of_length(bench::FormulaShape::powers, static_cast<int>(s.range(0))));
}

// The stricter baseline on the same texts, with the same formatting.
void strict_requests(benchmark::State& state, const std::vector<std::string>& lines) {
    // A trial pass before the timing: a line the parser rejects ends the benchmark with an error,
    // where it would otherwise be timed as a quick failure. The timed loop can then ignore the
    // return value.
    for (const std::string& line : lines) {
        double value = 0;
        if (!bench::strict_evaluate(line.data(), line.size(), value)) {
            state.SkipWithError(("the strict baseline cannot read " + line).c_str());
            return;
        }
    }
    char result[64];
    for (auto _ : state) {
        for (const std::string& line : lines) {
            double value = 0;
            bench::strict_evaluate(line.data(), line.size(), value);
            std::snprintf(result, sizeof result, "%.10g", value);
            benchmark::DoNotOptimize(result);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()));
    state.counters["formulas"] = static_cast<double>(lines.size());
}

void BM_strict_arithmetic(benchmark::State& s) { strict_requests(s, engine_lines(Lines::arithmetic)); }
void BM_strict_long(benchmark::State& s) { strict_requests(s, long_formulas()); }
void BM_strict_sweep(benchmark::State& s) { strict_requests(s, {bench::sum_of_ones(static_cast<int>(s.range(0)))}); }
void BM_strict_random_arithmetic(benchmark::State& s) {
    strict_requests(s, random_set(bench::FormulaShape::arithmetic));
}
void BM_strict_random_powers(benchmark::State& s) { strict_requests(s, random_set(bench::FormulaShape::powers)); }
void BM_strict_random_arithmetic_length(benchmark::State& s) {
    strict_requests(s, random_of_length(bench::FormulaShape::arithmetic, static_cast<int>(s.range(0))));
}
void BM_strict_random_powers_length(benchmark::State& s) {
    strict_requests(s, random_of_length(bench::FormulaShape::powers, static_cast<int>(s.range(0))));
}

// Sets no item counter, so the summary holds the time of one iteration, which is one create and
// destroy pair.
void BM_instance_create_destroy(benchmark::State& state) {
    for (auto _ : state) {
        std::uint16_t handle = 0;
        CE16CREATEINSTANCE(&handle);
        CE16DESTROYINSTANCE(handle);
    }
}

// The host's cells: a C reader that gives the same number for every cell.
void constant_cell(void*, std::uint16_t, std::uint16_t, kalven_cell* out) {
    out->kind = KALVEN_CELL_NUMBER;
    // 1.5 is exact in binary, so the hardware sum over the range is exactly 1500, with no rounding
    // on the way.
    out->number = 1.5;
}

// Ten columns by 100 rows. The number is the divisor for the time per cell, so it has to agree
// with the ranges in the formulas below and with the loops of BM_cells_hardware_sum.
constexpr int range_cells = 1000;  // A1..J100

// One request over the 1,000-cell range A1..J100, reported per cell: the
// reads, the function's steps, and the request around them.
void cells_request(benchmark::State& state, const char* formula) {
    std::uint16_t handle = 0;
    if (CE16CREATEINSTANCE(&handle) != 0 || kalven_set_cell_reader(handle, constant_cell, nullptr) != 0) {
        state.SkipWithError("no instance");
        return;
    }
    // Must hold the formula and its terminator, as strcpy checks no length.
    char text[64];
    char result[KALVEN_RESULT_SIZE];
    for (auto _ : state) {
        // The call takes a writable text, so each iteration starts from a fresh copy and nothing
        // done to the buffer carries over. The copy is part of the measured time.
        std::strcpy(text, formula);
        benchmark::DoNotOptimize(CE16CALCNOW(handle, text, result));
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * range_cells);
    state.counters["cells"] = range_cells;
    CE16DESTROYINSTANCE(handle);
}

void BM_cells_sum(benchmark::State& s) { cells_request(s, "@SUM(A1..J100)"); }
// The corners are given in reverse order, but the range still spans the same 1,000 cells.
void BM_cells_count(benchmark::State& s) { cells_request(s, "@COUNT(J100..A1)"); }
void BM_cells_var(benchmark::State& s) { cells_request(s, "@VAR(A1..J100)"); }

// The baseline: the same reader called for the same cells, their numbers
// summed in hardware doubles.
void BM_cells_hardware_sum(benchmark::State& state) {
    kalven_cell_reader reader = constant_cell;
    for (auto _ : state) {
        // Makes the compiler treat the pointer as possibly changed, so it cannot inline the reader
        // or fold the loop into a constant; the calls through the pointer remain.
        benchmark::DoNotOptimize(reader);
        double sum = 0;
        // Columns count from 0 (A) to 9 (J), while rows count from 1.
        for (std::uint16_t column = 0; column < 10; ++column) {
            for (std::uint16_t row = 1; row <= 100; ++row) {
                // Starts out empty, so a cell adds to the sum only if the reader has marked it as
                // a number.
                kalven_cell cell{KALVEN_CELL_EMPTY, 0, nullptr};
                reader(nullptr, column, row, &cell);
                if (cell.kind == KALVEN_CELL_NUMBER) sum += cell.number;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * range_cells);
    state.counters["cells"] = range_cells;
}

// The summary in main() looks results up by these function names as strings, so a renamed
// benchmark has to be renamed there too or its line silently disappears.
BENCHMARK(BM_engine_all);
BENCHMARK(BM_engine_all_complete_mode);
BENCHMARK(BM_engine_muparser_lines);
BENCHMARK(BM_engine_arithmetic);
BENCHMARK(BM_muparser_muparser_lines);
BENCHMARK(BM_hardware_arithmetic);
BENCHMARK(BM_strict_arithmetic);
BENCHMARK(BM_engine_long);
BENCHMARK(BM_hardware_long);
BENCHMARK(BM_strict_long);
// Each length becomes a benchmark of its own, stored as "BM_engine_sweep/8" and so on, the form of
// key that sweep_line() looks up.
BENCHMARK(BM_engine_sweep)->Apply([](benchmark::internal::Benchmark* b) {
    for (const int length : sweep_lengths) b->Arg(length);
});
BENCHMARK(BM_hardware_sweep)->Apply([](benchmark::internal::Benchmark* b) {
    for (const int length : sweep_lengths) b->Arg(length);
});
BENCHMARK(BM_strict_sweep)->Apply([](benchmark::internal::Benchmark* b) {
    for (const int length : sweep_lengths) b->Arg(length);
});
BENCHMARK(BM_engine_random_arithmetic);
BENCHMARK(BM_hardware_random_arithmetic);
BENCHMARK(BM_strict_random_arithmetic);
BENCHMARK(BM_engine_random_powers);
BENCHMARK(BM_hardware_random_powers);
BENCHMARK(BM_strict_random_powers);
// One list of arguments for the engine and both baselines, so that their fitted lines rest on the
// same lengths.
void random_lengths_of(benchmark::internal::Benchmark* b) {
    for (const int length : random_lengths) b->Arg(length);
}
BENCHMARK(BM_engine_random_arithmetic_length)->Apply(random_lengths_of);
BENCHMARK(BM_hardware_random_arithmetic_length)->Apply(random_lengths_of);
BENCHMARK(BM_engine_random_powers_length)->Apply(random_lengths_of);
BENCHMARK(BM_hardware_random_powers_length)->Apply(random_lengths_of);
BENCHMARK(BM_strict_random_arithmetic_length)->Apply(random_lengths_of);
BENCHMARK(BM_strict_random_powers_length)->Apply(random_lengths_of);
BENCHMARK(BM_instance_create_destroy);
BENCHMARK(BM_cells_sum);
BENCHMARK(BM_cells_count);
BENCHMARK(BM_cells_var);
BENCHMARK(BM_cells_hardware_sum);

// Keeps the median time per item of every benchmark for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    // Called by the library with finished runs. Results are stored by name, so a later run of the
    // same name replaces an earlier one.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Of the aggregates only the median is kept. A plain run passes as well, so the
            // summary still has values when the caller's options produce no aggregates.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            double per_item = run.GetAdjustedRealTime();  // in the run's time unit, per iteration
            // The multipliers say how many units make a second, so their quotient converts to
            // nanoseconds: for microseconds it is 1e9 / 1e6 = 1000, and 2.5 becomes 2500.
            per_item *= benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                        benchmark::GetTimeUnitMultiplier(run.time_unit);
            for (const char* items : {"formulas", "cells"}) {
                auto count = run.counters.find(items);
                // An iteration of 9000 ns over 40 formulas is stored as 225 ns. Without either
                // counter the time per iteration stands.
                if (count != run.counters.end() && count->second.value > 0) per_item /= count->second.value;
            }
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            median_ns[name] = per_item;
        }
        // The inherited reporter still prints its usual table; the map is filled beside it.
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> median_ns;
};

// Prints the time of a over that of b, so 150 ns against 300 ns gives 0.500 and a value below 1
// means a is faster. Prints nothing when either result is absent, as after a filtered run. A
// target of 0 means there is none to show.
void print_ratio(const SummaryReporter& r, const char* label, const char* a, const char* b, double target) {
    auto x = r.median_ns.find(a);
    auto y = r.median_ns.find(b);
    if (x == r.median_ns.end() || y == r.median_ns.end()) return;
    std::printf("%-44s %9.1f ns / %9.1f ns = %6.3f", label, x->second, y->second, x->second / y->second);
    if (target > 0) std::printf("  (target %.2f)", target);
    std::printf("\n");
}

// The least-squares line through (length, ns) of a sweep: its slope is the
// cost of one more character.
struct Line {
    double slope = 0, intercept = 0;
    // Stays false when there were too few points to fit, and then the other two fields mean
    // nothing.
    bool found = false;
};

// Fits by running sums, in one pass. For the points (8, 100) and (16, 180) they are n = 2, sx =
// 24, sy = 280, sxx = 320 and sxy = 3680; the slope is (7360 - 6720) / (640 - 576) = 10 and the
// intercept (280 - 240) / 2 = 20.
template <std::size_t count>
Line sweep_line(const SummaryReporter& r, const std::string& benchmark, const int (&lengths)[count]) {
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const int length : lengths) {
        auto it = r.median_ns.find(benchmark + "/" + std::to_string(length));
        // A length without a result is left out, and the line is fitted to the others.
        if (it == r.median_ns.end()) continue;
        n += 1;
        sx += length;
        sy += it->second;
        // The leading double makes the whole product floating point instead of int.
        sxx += double{1} * length * length;
        sxy += length * it->second;
    }
    Line line;
    // With one point the slope's denominator, n * sxx - sx * sx, is zero; two different lengths
    // are the least that fix a line.
    if (n < 2) return line;
    line.slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    line.intercept = (sy - line.slope * sx) / n;
    line.found = true;
    return line;
}

// Takes --random_seed=N out of the arguments: the seed of the random long
// formulas, so that another draw of the same shapes can be measured.
std::vector<char*> take_random_seed(std::vector<char*> args) {
    // The "=" is part of the match, so the value has to be in the same argument; a separate
    // "--random_seed 5" is passed on untouched.
    constexpr std::string_view option = "--random_seed=";
    std::vector<char*> rest;
    for (char* a : args) {
        const std::string_view arg(a);
        if (arg.substr(0, option.size()) == option) {
            // If the option appears more than once, the last one wins. A value that does not start
            // with a number makes stoull throw.
            random_seed = std::stoull(std::string(arg.substr(option.size())));
        } else {
            rest.push_back(a);
        }
    }
    return rest;
}

}  // namespace

int main(int argc, char** argv) {
    // The seed is taken out first because it is this program's own option, and it is in place
    // before random_set() draws its formulas. The final true asks for random interleaving unless
    // the caller set that option.
    std::vector<char*> args = take_random_seed(bench::with_default_arguments(argc, argv, true));
    // The library removes the options it recognises and lowers the count through this pointer.
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    // These are registered by a call at run time, which has to come before the benchmarks are run.
    bench::register_micro_benchmarks();
    SummaryReporter reporter;
    // Passing the reporter puts it in place of the library's default one; when the call returns,
    // its map holds the results that the rest of main() reads.
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nPer formula (medians):\n");
    print_ratio(reporter, "engine / muparser, muparser lines", "BM_engine_muparser_lines", "BM_muparser_muparser_lines",
                0.03);
    print_ratio(reporter, "engine / hardware baseline, arithmetic lines", "BM_engine_arithmetic",
                "BM_hardware_arithmetic", 0.6);
    print_ratio(reporter, "engine / strict baseline, arithmetic lines", "BM_engine_arithmetic", "BM_strict_arithmetic",
                0);
    print_ratio(reporter, "engine / hardware baseline, long formulas", "BM_engine_long", "BM_hardware_long", 1.0);
    print_ratio(reporter, "engine / strict baseline, long formulas", "BM_engine_long", "BM_strict_long", 0);
    print_ratio(reporter, "complete / faithful function mode, corpus", "BM_engine_all_complete_mode", "BM_engine_all",
                1.0);
    print_ratio(reporter, "engine / hardware baseline, random arithmetic", "BM_engine_random_arithmetic",
                "BM_hardware_random_arithmetic", 0.8);
    print_ratio(reporter, "engine / hardware baseline, random powers", "BM_engine_random_powers",
                "BM_hardware_random_powers", 0.8);
    std::printf("random formulas of seed %llu\n", static_cast<unsigned long long>(random_seed));
    print_ratio(reporter, "engine / strict baseline, random arithmetic", "BM_engine_random_arithmetic",
                "BM_strict_random_arithmetic", 0.8);
    print_ratio(reporter, "engine / strict baseline, random powers", "BM_engine_random_powers",
                "BM_strict_random_powers", 0.8);
    // The ratio compares the slopes, the cost of one more character; the intercepts in parentheses
    // are the fitted share that does not grow with length.
    const auto print_slopes = [&](const std::string& label, const Line& engine, const Line& baseline) {
        if (!engine.found || !baseline.found) return;
        std::printf("%-44s %9.2f ns / %9.2f ns = %6.3f  (+ %.0f ns / %.0f ns a formula)\n", label.c_str(), engine.slope,
                    baseline.slope, engine.slope / baseline.slope, engine.intercept, baseline.intercept);
    };
    // The baseline's word completes the benchmark names, "BM_hardware_sweep" and "BM_strict_sweep"
    // for example, so the same engine lines are set against each baseline in turn.
    for (const char* baseline : {"hardware", "strict"}) {
        const std::string b = std::string("BM_") + baseline;
        const std::string against = std::string(", against ") + baseline;
        print_slopes("sweep \"+1+1...\" per character" + against,
                     sweep_line(reporter, "BM_engine_sweep", sweep_lengths),
                     sweep_line(reporter, b + "_sweep", sweep_lengths));
        print_slopes("random arithmetic per character" + against,
                     sweep_line(reporter, "BM_engine_random_arithmetic_length", random_lengths),
                     sweep_line(reporter, b + "_random_arithmetic_length", random_lengths));
        print_slopes("random powers per character" + against,
                     sweep_line(reporter, "BM_engine_random_powers_length", random_lengths),
                     sweep_line(reporter, b + "_random_powers_length", random_lengths));
    }
    if (auto it = reporter.median_ns.find("BM_instance_create_destroy"); it != reporter.median_ns.end()) {
        std::printf("%-44s %9.1f ns  (target under 1000 ns)\n", "instance create + destroy", it->second);
    }
    std::printf("\nPer cell of a 1,000-cell range from a C reader (medians):\n");
    print_ratio(reporter, "@SUM / hardware sum of the reads", "BM_cells_sum", "BM_cells_hardware_sum", 0);
    for (const char* name : {"BM_cells_sum", "BM_cells_count", "BM_cells_var"}) {
        if (auto it = reporter.median_ns.find(name); it != reporter.median_ns.end()) {
            // Skips the nine characters of "BM_cells_", leaving "sum", "count" or "var" as the
            // label.
            std::printf("%-44s %9.2f ns%s\n", name + 9, it->second,
                        std::strcmp(name, "BM_cells_sum") == 0 ? "  (target at most 5 ns)" : "");
        }
    }
    std::printf("\n");
    for (const auto& [name, ns] : reporter.median_ns) {
        // Keeps the names that begin with the prefix. The eight characters cut off below are that
        // prefix, so "BM_soft_x" is paired with "BM_hard_x", and one without a partner is not
        // printed.
        if (name.rfind("BM_soft_", 0) != 0) continue;
        const std::string hard = "BM_hard_" + name.substr(8);
        if (auto h = reporter.median_ns.find(hard); h != reporter.median_ns.end()) {
            std::printf("%-44s %9.1f ns / %9.1f ns = %6.1f\n", ("software / hardware " + name.substr(8)).c_str(), ns,
                        h->second, ns / h->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
