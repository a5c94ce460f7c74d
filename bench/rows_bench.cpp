// One formula over a table of records, through libkalven.so as a host links
// it: kalven_run_rows down 10^6 seeded records of three double columns
// beside muparser's parsed-once Eval() with its three variables rebound each
// row, for +A1*B1+C1 and a mix of formulas; kalven_run one cell at a time
// with a C reader; and kalven_run_rows on T threads over disjoint blocks of
// the records. Prints the ratios of the run at the end.
#include <benchmark/benchmark.h>
#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "arguments.h"
#include "kalven/kalven.h"
#include "rates_reporter.h"

namespace {

constexpr std::size_t record_count = 1'000'000;

// Three columns of seeded numbers such as a table holds: both signs, up to
// 1000, two decimals.
struct Table {
    std::vector<double> a, b, c;
    Table() : a(record_count), b(record_count), c(record_count) {
        // The fixed seed gives each run of the program the same records, and the engine and
        // muparser read the same columns.
        std::mt19937_64 random(27);
        std::uniform_real_distribution<double> value(-1000, 1000);
        // Rounds to two decimals by way of whole hundredths: 123.4567 becomes 12345.67, then
        // 12346, then 123.46.
        const auto cents = [&] { return std::round(value(random) * 100) / 100; };
        for (std::size_t k = 0; k < record_count; ++k) {
            a[k] = cents();
            b[k] = cents();
            c[k] = cents();
        }
    }
};

// Built on the first call and shared by all benchmarks and threads, which only read it; the
// language makes that first construction thread-safe.
const Table& table() {
    static const Table t;
    return t;
}

// The formulas: the engine's text and muparser's.
struct FormulaPair {
    // Completes the names BM_rows_engine/ and BM_rows_muparser/, by which main finds the two rates
    // again after the runs.
    const char* name;
    const char* engine;
    const char* muparser;
};

constexpr FormulaPair formulas[] = {
    {"multiply_add", "+A1*B1+C1", "a*b+c"},
    {"sum", "@SUM(A1..C1)", "a+b+c"},
    {"if", "@IF(A1>B1,A1-B1,C1)", "a>b?a-b:c"},
    {"comparisons", "+A1<B1#AND#C1>=0", "a<b&&c>=0"},
    {"round", "@ROUND(A1*B1,2)", "round(a*b,2)"},
    {"divide", "+A1/B1", "a/b"},
    {"max_min", "@MAX(A1..C1)-@MIN(A1..C1)", "max(a,b,c)-min(a,b,c)"},
};

// Registered with muparser as "round", the counterpart of @ROUND. For 3.14159 and 2 places p is
// 100, and 314.159 rounds to 314 and gives 3.14; halves go away from zero.
double round_places(double x, double n) {
    const double p = std::pow(10.0, n);
    return std::round(x * p) / p;
}

// Holds an engine handle for one scope. A failed creation aborts the program, so code that has an
// Instance need not test the handle.
struct Instance {
    std::uint16_t handle = 0;
    Instance() {
        if (CE16CREATEINSTANCE(&handle) != KALVEN_OK) std::abort();
    }
    ~Instance() { CE16DESTROYINSTANCE(handle); }
};

// Aborts if the text does not compile, so callers use the result unchecked. The caller owns the
// formula and releases it with kalven_formula_free.
kalven_formula* compiled(std::uint16_t handle, const char* text) {
    kalven_formula* f = nullptr;
    if (kalven_compile(handle, text, &f, nullptr) != KALVEN_OK) std::abort();
    return f;
}

// kalven_run_rows over records [first, first + count).
void run_block(benchmark::State& state, std::uint16_t handle, const kalven_formula* f, std::size_t first,
               std::size_t count, std::vector<double>& numbers, std::vector<std::uint8_t>& kinds) {
    const Table& t = table();
    // The column numbers 0, 1 and 2 stand for A, B and C. Inputs and outputs are all shifted by
    // first, so the result of record k lands in numbers[k] and kinds[k] whatever block is run;
    // both vectors must hold at least first + count elements.
    const kalven_column columns[] = {{0, t.a.data() + first, nullptr, nullptr},
                                     {1, t.b.data() + first, nullptr, nullptr},
                                     {2, t.c.data() + first, nullptr, nullptr}};
    if (kalven_run_rows(handle, f, count, columns, 3, numbers.data() + first, kinds.data() + first) != KALVEN_OK) {
        state.SkipWithError("kalven_run_rows failed");
    }
}

void BM_rows_engine(benchmark::State& state, const char* text) {
    const Instance in;
    // Compiled before the timed loop, so only the running of the rows is measured, as muparser too
    // is set up outside its loop.
    kalven_formula* f = compiled(in.handle, text);
    std::vector<double> numbers(record_count);
    std::vector<std::uint8_t> kinds(record_count);
    for (auto _ : state) {
        run_block(state, in.handle, f, 0, record_count, numbers, kinds);
        benchmark::DoNotOptimize(numbers.data());
    }
    // One iteration is a full pass over the table, so the rate is in records per second and main
    // can turn it into time per record.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(record_count));
    kalven_formula_free(f);
}

void BM_rows_muparser(benchmark::State& state, const char* text) {
    const Table& t = table();
    // The parser keeps the addresses of these three, so assigning to them in the loop rebinds the
    // row without parsing again. They are declared before the parser and so outlive it.
    double a = 0, b = 0, c = 0;
    mu::Parser parser;
    parser.DefineVar("a", &a);
    parser.DefineVar("b", &b);
    parser.DefineVar("c", &c);
    parser.DefineFun("round", round_places);
    parser.SetExpr(text);
    std::vector<double> numbers(record_count);
    for (auto _ : state) {
        for (std::size_t k = 0; k < record_count; ++k) {
            a = t.a[k];
            b = t.b[k];
            c = t.c[k];
            numbers[k] = parser.Eval();
        }
        benchmark::DoNotOptimize(numbers.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(record_count));
}

// The cells of rows 1 to 8192 for kalven_run: row r is record
// window + r - 1.
struct Window {
    std::size_t first = 0;
    static void read(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
        const Table& t = table();
        // Rows count from 1 and records from 0: with first at 8192, row 1 is record 8192 and row
        // 8192 is record 16383.
        const std::size_t k = static_cast<const Window*>(context)->first + row - 1u;
        const std::vector<double>* columns[] = {&t.a, &t.b, &t.c};
        // Only A, B and C have data; for a column beyond them the cell is left as the caller
        // passed it.
        if (column > 2) return;
        out->kind = KALVEN_CELL_NUMBER;
        out->number = (*columns[column])[k];
    }
};

// kalven_run of +A1*B1+C1 one cell at a time down rows 1 to 8192 of the
// reader, value and text, over the first 8192 * 122 records.
void BM_run_cells(benchmark::State& state) {
    const Instance in;
    kalven_formula* f = compiled(in.handle, "+A1*B1+C1");
    Window window;
    // The engine is given the address of window, so moving window.first below is enough to point
    // the same rows at other records; the reader need not be set again.
    kalven_set_cell_reader(in.handle, Window::read, &window);
    constexpr std::size_t rows = 8192;
    // 1,000,000 / 8192 is 122 whole windows, 999,424 records; the remaining 576 are not visited,
    // and the item count below uses windows * rows to match.
    constexpr std::size_t windows = record_count / rows;
    for (auto _ : state) {
        for (std::size_t w = 0; w < windows; ++w) {
            window.first = w * rows;
            for (std::uint16_t row = 1; row <= rows; ++row) {
                kalven_value v;
                if (kalven_run(in.handle, f, 0, row, &v) != KALVEN_OK) state.SkipWithError("kalven_run failed");
                benchmark::DoNotOptimize(v);
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(windows * rows));
    kalven_formula_free(f);
}

// T threads (and one), each with an instance of its own, each running its
// own block of the records: records per second over all threads.
kalven_formula* shared_formula = nullptr;
// Sized for the whole table once and shared by all threads. No lock is needed, as each thread
// writes only the elements of its own block.
std::vector<double> shared_numbers(record_count);
std::vector<std::uint8_t> shared_kinds(record_count);

void BM_rows_threads(benchmark::State& state) {
    const Instance in;
    const auto threads = static_cast<std::size_t>(state.threads());
    // The division rounds down: 3 threads get 333,333 records each and the last record is left
    // out. Thread i starts at i * block, so blocks never overlap.
    const std::size_t block = record_count / threads;
    const std::size_t first = static_cast<std::size_t>(state.thread_index()) * block;
    for (auto _ : state) {
        // The formula is shared and was compiled on main's instance, while the handle is this
        // thread's own.
        run_block(state, in.handle, shared_formula, first, block, shared_numbers, shared_kinds);
    }
    // Each thread reports only its own block; the library adds the counts of all threads together.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(block));
}

// Half the hardware threads, kept within 1 to 8: 4 give 2, and 32 give 8. hardware_concurrency may
// return 0 when the number is unknown, which becomes 1.
int scaling_threads() {
    const int half = static_cast<int>(std::thread::hardware_concurrency() / 2);
    return std::clamp(half, 1, 8);
}

}  // namespace

int main(int argc, char** argv) {
    for (const FormulaPair& f : formulas) {
        benchmark::RegisterBenchmark((std::string("BM_rows_engine/") + f.name).c_str(), BM_rows_engine, f.engine);
        benchmark::RegisterBenchmark((std::string("BM_rows_muparser/") + f.name).c_str(), BM_rows_muparser, f.muparser);
    }
    benchmark::RegisterBenchmark("BM_run_cells", BM_run_cells);
    const int t = scaling_threads();
    // Real time matters for the speedup, since processor time does not shrink when the work is
    // spread over threads. It also puts "real_time" in the run names that main looks up at the
    // end.
    benchmark::RegisterBenchmark("BM_rows_threads", BM_rows_threads)->Threads(1)->Threads(t)->UseRealTime();

    std::vector<char*> args = bench::with_default_arguments(argc, argv, true);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    // Builds the records now; otherwise the first benchmark to call table() inside its timed loop
    // would pay for filling a million rows.
    table();
    const Instance in;
    // Must be set before the runs start, as the threaded benchmark reads it, and freed only after
    // they end. The instance it was compiled on lives until main returns.
    shared_formula = compiled(in.handle, "+A1*B1+C1");
    bench::RatesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Turns a rate into nanoseconds per record: 100 million per second is 10 ns. A rate of 0, from
    // a run that was filtered out, stays 0, and the tests on it below skip the lines that need it.
    const auto ns = [](double per_second) { return per_second > 0 ? 1e9 / per_second : 0.0; };
    std::printf("\nPer record (medians), 10^6 records of three columns:\n");
    std::printf("%-14s %-28s %10s %10s %8s\n", "formula", "engine", "engine ns", "muparser", "ratio");
    for (const FormulaPair& f : formulas) {
        const double e = ns(reporter.rate(std::string("BM_rows_engine/") + f.name));
        const double m = ns(reporter.rate(std::string("BM_rows_muparser/") + f.name));
        if (e > 0 && m > 0) {
            // The ratio is engine time over muparser time, so below 1 the engine is the faster.
            // The name comparison is between pointers and holds for the first entry because f
            // refers to the array's own element.
            std::printf("%-14s %-28s %10.2f %10.2f %8.3f%s\n", f.name, f.engine, e, m, e / m,
                        f.name == formulas[0].name ? "  (target at most 1.0)" : "");
        }
    }
    const double cell = ns(reporter.rate("BM_run_cells"));
    const double muparser = ns(reporter.rate("BM_rows_muparser/multiply_add"));
    if (cell > 0 && muparser > 0) {
        std::printf("kalven_run one cell at a time, C reader, value and text: %.2f ns, %.1f x muparser\n", cell,
                    cell / muparser);
    }
    // These strings must match the names the library makes from UseRealTime and Threads; a
    // mismatch gives a rate of 0 and no speedup line.
    const double one = reporter.rate("BM_rows_threads/real_time/threads:1");
    const double many = reporter.rate("BM_rows_threads/real_time/threads:" + std::to_string(t));
    // Zeros are printed if getloadavg cannot supply the figures.
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    if (one > 0 && many > 0) {
        std::printf(
            "kalven_run_rows on T=%d threads, disjoint blocks: speedup %.2f (target at least %.2f), "
            "load average %.2f %.2f %.2f on %u processors\n",
            t, many / one, 0.7 * t, load[0], load[1], load[2], std::thread::hardware_concurrency());
    }
    kalven_formula_free(shared_formula);
    benchmark::Shutdown();
    return 0;
}
