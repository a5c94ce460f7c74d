// A request allocates nothing except when a string value grows the string
// area past its size, or a range needs more range memory than the instance
// has had. The heap functions are wrapped to count calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "base/instance.h"
#include "base/memory_block.h"
#include "kalven/kalven.h"
#include "support.h"

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);
}

namespace {
long heap_calls = 0;
}

extern "C" {
void* malloc(std::size_t n) {
    ++heap_calls;
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    ++heap_calls;
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    ++heap_calls;
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}

namespace {

// The size of the instance's own string area.
std::uint16_t string_area_size(std::uint16_t handle) {
    return static_cast<const kalven::Instance*>(kalven::block_address(handle, kalven::BlockUse::instance))
        ->evaluation.string_area.size;
}

std::vector<std::string> corpus() { return kalven::testing::corpus_formulas(KALVEN_BENCH_CORPUS); }

TEST(Allocation, RequestsAllocateNothing) {
    const std::vector<std::string> formulas = corpus();
    ASSERT_EQ(formulas.size(), 51u);
    std::uint16_t handle = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&handle), 0);
    // Each request works on its own copy of the text, made before counting.
    std::vector<std::vector<char>> texts;
    for (const std::string& f : formulas) texts.emplace_back(f.begin(), f.end() + 0), texts.back().push_back('\0');
    std::vector<std::vector<char>> work = texts;
    char result[KALVEN_RESULT_SIZE];
    for (std::size_t i = 0; i < texts.size(); ++i) CE16CALCNOW(handle, work[i].data(), result);  // warm-up

    const std::uint16_t area_size = string_area_size(handle);
    const long before = heap_calls;
    int requests = 0;
    while (requests < 10000) {
        for (std::size_t i = 0; i < texts.size() && requests < 10000; ++i, ++requests) {
            std::copy(texts[i].begin(), texts[i].end(), work[i].begin());
            CE16CALCNOW(handle, work[i].data(), result);
        }
    }
    const long calls = heap_calls - before;
    EXPECT_EQ(string_area_size(handle), area_size);
    EXPECT_EQ(calls, 0) << "heap calls in " << requests << " requests";
    CE16DESTROYINSTANCE(handle);
}

TEST(Allocation, OnlyAGrowingStringAreaAllocates) {
    std::uint16_t handle = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&handle), 0);
    char result[KALVEN_RESULT_SIZE];
    const std::string literal(200, 'A');
    std::string formula = "+\"" + literal + "\"&\"\"";
    std::string text = formula;
    const std::uint16_t size = string_area_size(handle);
    const long before = heap_calls;
    const std::uint16_t code = CE16CALCNOW(handle, text.data(), result);
    const long calls = heap_calls - before;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(result, literal);
    EXPECT_EQ(string_area_size(handle), size);
    EXPECT_EQ(calls, 0);
    CE16DESTROYINSTANCE(handle);
}

// The host's cells cost nothing per request once the range memory has held
// the largest range, installed for each call alone as a binding does.
TEST(Allocation, CellsAllocateNothingOnceWarm) {
    struct Sheet {
        static void read(void*, std::uint16_t column, std::uint16_t row, kalven_cell* out) {
            if (column == 1) {
                out->kind = KALVEN_CELL_STRING;
                out->text = "text";
            } else if (row % 3 != 0) {
                out->kind = KALVEN_CELL_NUMBER;
                out->number = row * 0.25;
            }
        }
    };
    std::uint16_t handle = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&handle), 0);
    const char* formulas[] = {
        "@SUM(A1..J100)", "@AVG(J100..A1)", "@VAR(A1..D50)", "@COUNT(A1..IV8192)", "@MIN(A1..C9)+@MAX(A1..C9)",
        "+B1&A2",         "@SUM(A1..J100)"};
    kalven_value v;
    ASSERT_EQ(kalven_set_cell_reader(handle, Sheet::read, nullptr), 0);
    for (const char* f : formulas) ASSERT_EQ(kalven_evaluate(handle, f, &v), 0) << f;  // warm-up
    const long before = heap_calls;
    for (int i = 0; i < 50; ++i) {
        for (const char* f : formulas) {
            kalven_set_cell_reader(handle, Sheet::read, nullptr);
            kalven_evaluate(handle, f, &v);
            kalven_set_cell_reader(handle, nullptr, nullptr);
        }
    }
    EXPECT_EQ(heap_calls - before, 0);
    CE16DESTROYINSTANCE(handle);
}

// A prepared formula runs a table of any length without a heap call, on
// the row program and on the interpreter alike (strings in the fields, a
// concatenation, the host's cells), and so does kalven_run.
TEST(Allocation, RecordsAllocateNothing) {
    std::uint16_t handle = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&handle), 0);
    constexpr std::size_t n = 5000;
    std::vector<double> a(n), b(n), numbers(n);
    std::vector<std::uint8_t> kinds(n), cell_kinds(n);
    std::vector<const char*> texts(n, "text");
    for (std::size_t k = 0; k < n; ++k) {
        a[k] = static_cast<double>(k) / 7;
        b[k] = 3 - static_cast<double>(k);
        cell_kinds[k] = static_cast<std::uint8_t>(k % 5);
    }
    const kalven_column columns[] = {{0, a.data(), nullptr, nullptr}, {1, b.data(), cell_kinds.data(), texts.data()}};
    std::vector<kalven_formula*> formulas;
    for (const char* text :
         {"+A1*B1+C1", "@SUM(A1..C1)/@COUNT(A1..B1)", "@IF(A1>B1,@ROUND(A1,2),B1)", "+B1&\"s\"", "@VAR(A1..B1)+A2"}) {
        kalven_formula* f = nullptr;
        ASSERT_EQ(kalven_compile(handle, text, &f, nullptr), 0) << text;
        formulas.push_back(f);
    }
    const auto run_all = [&] {
        for (const kalven_formula* f : formulas) {
            ASSERT_EQ(kalven_run_rows(handle, f, n, columns, 2, numbers.data(), kinds.data()), 0);
            kalven_value v;
            ASSERT_EQ(kalven_run(handle, f, 3, 77, &v), 0);
        }
    };
    run_all();  // warm-up
    const long before = heap_calls;
    run_all();
    EXPECT_EQ(heap_calls - before, 0);
    for (kalven_formula* f : formulas) kalven_formula_free(f);
    CE16DESTROYINSTANCE(handle);
}

}  // namespace
