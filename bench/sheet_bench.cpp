// Sheets: the chain sheet and a grid of @SUM over the row above, built in
// one batch and changed at A1, through the C interface as a host calls it;
// and the memory of a full sheet of numbers. bench/sheet/run.py puts the
// figures beside HyperFormula's for the same sheets in the same run.
//
// The chain sheet: 13 columns by 8192 rows, A1 the number 1, every other
// cell +<the cell above>+1 and the first cell of each column
// +<the previous column>8192+1, so M8192 reads 106,496 (106,497 once A1 is
// 2). The grid: row 1 the numbers 1 to 13, every cell below
// @SUM(A<row above>..M<row above>)/13.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "kalven/kalven.h"
#include "kalven/kalven.hpp"

namespace {

constexpr std::uint16_t columns = 13;
constexpr std::uint16_t rows = 8192;

struct Entry {
    std::uint16_t column;
    std::uint16_t row;
    std::string text;
};

std::vector<Entry> chain_sheet() {
    std::vector<Entry> cells;
    for (std::uint16_t c = 0; c < columns; ++c) {
        for (std::uint16_t r = 1; r <= rows; ++r) {
            std::string text;
            if (c == 0 && r == 1) {
                text = "1";
            } else if (r == 1) {
                text = "+" + kalven::cell_name({static_cast<std::uint16_t>(c - 1), rows}) + "+1";
            } else {
                text = "+" + kalven::cell_name({c, static_cast<std::uint16_t>(r - 1)}) + "+1";
            }
            cells.push_back(Entry{c, r, std::move(text)});
        }
    }
    return cells;
}

std::vector<Entry> sum_grid() {
    std::vector<Entry> cells;
    for (std::uint16_t r = 1; r <= rows; ++r) {
        for (std::uint16_t c = 0; c < columns; ++c) {
            const std::string above = std::to_string(r - 1);
            cells.push_back(Entry{c, r, r == 1 ? std::to_string(c + 1) : "@SUM(A" + above + "..M" + above + ")/13"});
        }
    }
    return cells;
}

double value_of(kalven_sheet* sheet, std::uint16_t column, std::uint16_t row) {
    kalven_value v;
    if (kalven_sheet_value(sheet, column, row, &v) != KALVEN_OK || v.kind != KALVEN_NUMBER) {
        throw std::runtime_error("no number");
    }
    return v.number;
}

kalven_sheet* build(const std::vector<Entry>& cells) {
    kalven_sheet* sheet = nullptr;
    if (kalven_sheet_create(&sheet, nullptr) != KALVEN_OK) throw std::runtime_error("no sheet");
    kalven_sheet_begin(sheet);
    for (const Entry& e : cells) kalven_sheet_enter(sheet, e.column, e.row, e.text.c_str(), nullptr);
    kalven_sheet_commit(sheet);
    return sheet;
}

void check(bool holds, benchmark::State& state) {
    if (!holds) state.SkipWithError("the sheet reads wrong");
}

void BM_chain_build(benchmark::State& state) {
    const std::vector<Entry> cells = chain_sheet();
    for (auto _ : state) {
        kalven_sheet* sheet = build(cells);
        check(value_of(sheet, columns - 1, rows) == 106'496, state);
        state.PauseTiming();
        kalven_sheet_free(sheet);
        state.ResumeTiming();
    }
    state.counters["cells"] = static_cast<double>(cells.size());
}
BENCHMARK(BM_chain_build)->Unit(benchmark::kMillisecond);

void BM_chain_change(benchmark::State& state) {
    kalven_sheet* sheet = build(chain_sheet());
    double a1 = 1;
    for (auto _ : state) {
        a1 = a1 == 1 ? 2 : 1;  // every run changes A1, and every cell with it
        kalven_sheet_set_number(sheet, 0, 1, a1);
        check(value_of(sheet, columns - 1, rows) == 106'495 + a1, state);
    }
    kalven_sheet_free(sheet);
}
BENCHMARK(BM_chain_change)->Unit(benchmark::kMillisecond);

void BM_sum_grid_build(benchmark::State& state) {
    const std::vector<Entry> cells = sum_grid();
    for (auto _ : state) {
        kalven_sheet* sheet = build(cells);
        check(value_of(sheet, columns - 1, rows) == 7, state);
        state.PauseTiming();
        kalven_sheet_free(sheet);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_sum_grid_build)->Unit(benchmark::kMillisecond);

void BM_sum_grid_change(benchmark::State& state) {
    kalven_sheet* sheet = build(sum_grid());
    double a1 = 1;
    for (auto _ : state) {
        a1 = a1 == 1 ? 14 : 1;  // the row's sum from 91 to 104 and back: 7 or 8 below
        kalven_sheet_set_number(sheet, 0, 1, a1);
        check(value_of(sheet, columns - 1, rows) == (a1 == 1 ? 7 : 8), state);
    }
    kalven_sheet_free(sheet);
}
BENCHMARK(BM_sum_grid_change)->Unit(benchmark::kMillisecond);

// The heap a sheet holds, per non-empty cell: the full sheet of numbers,
// and the chain sheet.
std::size_t heap_in_use() { return mallinfo2().uordblks + mallinfo2().hblkhd; }

void BM_memory_full_sheet_of_numbers(benchmark::State& state) {
    double per_cell = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        kalven_sheet* sheet = nullptr;
        kalven_sheet_create(&sheet, nullptr);
        kalven_sheet_begin(sheet);
        for (std::uint16_t c = 0; c < 256; ++c) {
            for (std::uint16_t r = 1; r <= rows; ++r) kalven_sheet_set_number(sheet, c, r, c * 10000.0 + r);
        }
        kalven_sheet_commit(sheet);
        per_cell = static_cast<double>(heap_in_use() - before) / (256.0 * rows);
        kalven_sheet_free(sheet);
    }
    state.counters["bytes_per_cell"] = per_cell;
}
BENCHMARK(BM_memory_full_sheet_of_numbers)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_memory_chain_sheet(benchmark::State& state) {
    const std::vector<Entry> cells = chain_sheet();
    double per_cell = 0;
    for (auto _ : state) {
        const std::size_t before = heap_in_use();
        kalven_sheet* sheet = build(cells);
        per_cell = static_cast<double>(heap_in_use() - before) / static_cast<double>(cells.size());
        kalven_sheet_free(sheet);
    }
    state.counters["bytes_per_cell"] = per_cell;
}
BENCHMARK(BM_memory_chain_sheet)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
