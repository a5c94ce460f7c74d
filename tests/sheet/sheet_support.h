// A sheet of the C interface for tests, with cells named as formulas name
// them.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <optional>
#include <string>

#include "kalven/kalven.h"
#include "kalven/kalven.hpp"

namespace kalven::testing {

// Wraps a sheet of the C interface in TestSheet, which creates it when constructed, frees it when
// destroyed and takes cells by name: at() turns C3 into column 2, row 3. Unexpected result codes
// become test failures in here, except in enter(), which returns its code because tests also
// expect refusals. bits_of lets tests compare doubles exactly, so 0 and -0 differ.
inline std::uint64_t bits_of(double d) { return std::bit_cast<std::uint64_t>(d); }

class TestSheet {
public:
    TestSheet() { EXPECT_EQ(kalven_sheet_create(&sheet_, nullptr), KALVEN_OK); }
    explicit TestSheet(const struct kalven_settings& settings) {
        EXPECT_EQ(kalven_sheet_create(&sheet_, &settings), KALVEN_OK);
    }
    ~TestSheet() { kalven_sheet_free(sheet_); }
    // A copy would free the same sheet a second time.
    TestSheet(const TestSheet&) = delete;
    TestSheet& operator=(const TestSheet&) = delete;

    kalven_sheet* get() const { return sheet_; }

    static CellPosition at(const std::string& name) {
        const std::optional<CellPosition> p = parse_cell_name(name);
        EXPECT_TRUE(p.has_value()) << name;
        // A bad name is reported as a failure, and the test goes on with a default position
        // instead of an exception.
        return p.value_or(CellPosition{});
    }
    std::uint16_t enter(const std::string& cell, const std::string& text, kalven_diagnosis* why = nullptr) {
        const CellPosition p = at(cell);
        return kalven_sheet_enter(sheet_, p.column, p.row, text.c_str(), why);
    }
    kalven_value value(const std::string& cell) {
        const CellPosition p = at(cell);
        kalven_value v{};
        EXPECT_EQ(kalven_sheet_value(sheet_, p.column, p.row, &v), KALVEN_OK) << cell;
        return v;
    }
    std::string text(const std::string& cell) { return value(cell).text; }
    std::string entry(const std::string& cell) {
        const CellPosition p = at(cell);
        std::size_t length = 0;
        EXPECT_EQ(kalven_sheet_formula_text(sheet_, p.column, p.row, nullptr, 0, &length), KALVEN_OK);
        // The first call asks for the length alone, which leaves out the terminating zero; the
        // buffer has room for it and the resize drops it.
        std::string out(length + 1, '\0');
        EXPECT_EQ(kalven_sheet_formula_text(sheet_, p.column, p.row, out.data(), out.size(), &length), KALVEN_OK);
        out.resize(length);
        return out;
    }
    std::string cycles() {
        // Asks for the count with no buffer, then fetches that many cells.
        const std::size_t count = kalven_sheet_cycles(sheet_, nullptr, 0);
        std::vector<kalven_reference> cells(count);
        EXPECT_EQ(kalven_sheet_cycles(sheet_, cells.data(), cells.size()), count);
        std::string names;
        for (const kalven_reference& r : cells) {
            names += (names.empty() ? "" : " ") + cell_name(CellPosition{r.first_column, r.first_row});
        }
        return names;
    }
    std::string csv(int what) {
        std::size_t length = 0;
        EXPECT_EQ(kalven_sheet_write_csv(sheet_, what, nullptr, 0, &length), KALVEN_OK);
        std::string out(length + 1, '\0');
        EXPECT_EQ(kalven_sheet_write_csv(sheet_, what, out.data(), out.size(), &length), KALVEN_OK);
        out.resize(length);
        return out;
    }

private:
    kalven_sheet* sheet_ = nullptr;
};

}  // namespace kalven::testing
