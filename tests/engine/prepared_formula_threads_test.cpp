// One prepared formula shared by several threads: each runs its own block of
// the records on an instance of its own (or all take turns on one), and the
// values are those of one thread running every record.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "kalven/kalven.h"

namespace {

// Checks that splitting or sharing the work among threads changes no value. A single-threaded run
// over the whole table gives the reference numbers and kinds, and the threaded results must equal
// them exactly. In the first test the threads share the formula and the read-only table, and write
// to separate ranges of one result; in the second they also share the instance, but each has a
// whole result of its own. Threads are joined before their results are compared and before the
// formula is freed.
constexpr int thread_count = 8;
// Must stay a multiple of thread_count: 4000 / 8 gives blocks of 500, and a remainder would be run
// by no thread, leaving zeros in the threaded values.
constexpr std::size_t record_count = 4000;

struct Table {
    std::vector<double> a, b;
    std::vector<std::uint8_t> b_kinds;
    std::vector<const char*> b_texts;
    Table() : a(record_count), b(record_count), b_kinds(record_count), b_texts(record_count, "word") {
        for (std::size_t k = 0; k < record_count; ++k) {
            // Runs from -5 to 7 in steps of 1/8, so A1>0 takes both branches: k % 97 == 40 gives 0
            // and fails, 41 gives 0.125 and passes.
            a[k] = static_cast<double>(k % 97) / 8 - 5;
            b[k] = static_cast<double>(k % 13) * 1.25;
            // Every eleventh record, starting with record 0, has a string in B; its number in b
            // stays filled in beside the text.
            b_kinds[k] = static_cast<std::uint8_t>(k % 11 == 0 ? KALVEN_CELL_STRING : KALVEN_CELL_NUMBER);
        }
    }
    // The pointers reach into this table, which must outlive their use. All arrays shift together,
    // so record 0 of a run is record `first` here.
    std::vector<kalven_column> columns(std::size_t first) const {
        return {{0, a.data() + first, nullptr, nullptr},
                {1, b.data() + first, b_kinds.data() + first, b_texts.data() + first}};
    }
};

struct Values {
    std::vector<double> numbers = std::vector<double>(record_count);
    std::vector<std::uint8_t> kinds = std::vector<std::uint8_t>(record_count);
};

// The host's cells outside the records: every cell 2.
void read_two(void*, std::uint16_t, std::uint16_t, kalven_cell* out) {
    out->kind = KALVEN_CELL_NUMBER;
    out->number = 2;
}

// Each formula: one taken by the row program, one with records left to the
// interpreter (a string field), one with the host's cells.
const char* const texts[] = {"@IF(A1>0,A1*B1,@SUM(A1..B1))/3", "+A1+B1&\"\"", "+A1*A5-B1"};

TEST(PreparedFormulaThreads, DisjointBlocksOfOneFormulaOnThreadsGiveTheSerialValues) {
    const Table table;
    std::uint16_t maker = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&maker), KALVEN_OK);
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        kalven_formula* f = nullptr;
        ASSERT_EQ(kalven_compile(maker, text, &f, nullptr), KALVEN_OK);
        const bool host_cells = std::string(text).find("A5") != std::string::npos;
        Values serial;
        // The maker serves all the formulas in turn, so the reader is set or cleared for each one.
        kalven_set_cell_reader(maker, host_cells ? read_two : nullptr, nullptr);
        const std::vector<kalven_column> all = table.columns(0);
        ASSERT_EQ(
            kalven_run_rows(maker, f, record_count, all.data(), all.size(), serial.numbers.data(), serial.kinds.data()),
            KALVEN_OK);

        Values threaded;
        // A thread that cannot create its instance leaves 0xFFFF here, which the comparison after
        // the join shows.
        std::vector<std::uint16_t> codes(thread_count, 0xFFFF);
        std::vector<std::thread> threads;
        constexpr std::size_t block = record_count / thread_count;
        for (int t = 0; t < thread_count; ++t) {
            // t is captured by value because the loop goes on changing it; the rest is by
            // reference and lives until the join.
            threads.emplace_back([&, t] {
                std::uint16_t handle = 0;
                if (CE16CREATEINSTANCE(&handle) != KALVEN_OK) return;
                if (host_cells) kalven_set_cell_reader(handle, read_two, nullptr);
                const std::size_t first = static_cast<std::size_t>(t) * block;
                const std::vector<kalven_column> columns = table.columns(first);
                // Thread 3 writes only code 3 and records 1500 to 1999, so the writes need no
                // lock.
                codes[static_cast<std::size_t>(t)] =
                    kalven_run_rows(handle, f, block, columns.data(), columns.size(), threaded.numbers.data() + first,
                                    threaded.kinds.data() + first);
                CE16DESTROYINSTANCE(handle);
            });
        }
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(codes, std::vector<std::uint16_t>(thread_count, KALVEN_OK));
        EXPECT_EQ(threaded.kinds, serial.kinds);
        EXPECT_EQ(threaded.numbers, serial.numbers);
        kalven_formula_free(f);
    }
    CE16DESTROYINSTANCE(maker);
}

// Threads that share one instance take turns, and each call's records are
// its own; kalven_run from every thread at once reads the same formula.
TEST(PreparedFormulaThreads, ThreadsSharingAnInstanceTakeTurns) {
    const Table table;
    std::uint16_t shared = 0;
    ASSERT_EQ(CE16CREATEINSTANCE(&shared), KALVEN_OK);
    kalven_formula* f = nullptr;
    ASSERT_EQ(kalven_compile(shared, texts[0], &f, nullptr), KALVEN_OK);
    Values serial;
    const std::vector<kalven_column> all = table.columns(0);
    ASSERT_EQ(
        kalven_run_rows(shared, f, record_count, all.data(), all.size(), serial.numbers.data(), serial.kinds.data()),
        KALVEN_OK);
    kalven_value alone;
    ASSERT_EQ(kalven_run(shared, f, 4, 100, &alone), KALVEN_OK);

    std::vector<Values> each(thread_count);
    std::vector<int> agreed(thread_count, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            Values& mine = each[static_cast<std::size_t>(t)];
            for (int round = 0; round < 3; ++round) {
                // Each round overwrites the same arrays, so the comparison below sees what the
                // last one left.
                kalven_run_rows(shared, f, record_count, all.data(), all.size(), mine.numbers.data(),
                                mine.kinds.data());
                kalven_value v;
                // Compares the characters, not the addresses; a thread that agrees in all rounds
                // counts 3.
                if (kalven_run(shared, f, 4, 100, &v) == KALVEN_OK && std::string(v.text) == alone.text) {
                    ++agreed[static_cast<std::size_t>(t)];
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    for (const Values& v : each) {
        EXPECT_EQ(v.numbers, serial.numbers);
        EXPECT_EQ(v.kinds, serial.kinds);
    }
    EXPECT_EQ(agreed, std::vector<int>(thread_count, 3));
    kalven_formula_free(f);
    CE16DESTROYINSTANCE(shared);
}

}  // namespace
