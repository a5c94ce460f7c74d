// The README's section "Coming from Excel or LibreOffice": every example of
// its table gives what the table says.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "support.h"

namespace {

using kalven::testing::Engine;

// The cells of the table's rows, from the section's heading to the next.
std::vector<std::vector<std::string>> section_rows() {
    std::ifstream readme(KALVEN_SOURCE_DIR "/README.md");
    std::vector<std::vector<std::string>> rows;
    bool in_section = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("## ", 0) == 0) in_section = line == "## Coming from Excel or LibreOffice";
        if (!in_section || line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> cells;
        std::size_t at = 1;
        for (std::size_t bar; (bar = line.find(" |", at)) != std::string::npos; at = bar + 2) {
            cells.push_back(line.substr(at + 1, bar - at - 1));
        }
        rows.push_back(cells);
    }
    return rows;
}

// The code spans and the words "not a formula" of a cell, in order.
std::vector<std::string> tokens(const std::string& cell) {
    std::vector<std::string> found;
    const std::regex token("`([^`]*)`|not a formula");
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), token); it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[1].matched ? (*it)[1].str() : "#19");
    }
    return found;
}

TEST(Readme, ComingFromExcelOrLibreOffice) {
    const std::vector<std::vector<std::string>> rows = section_rows();
    ASSERT_GT(rows.size(), 10u) << "the README's table";
    EXPECT_EQ(rows[0][1], "Here");
    Engine engine;
    int examples = 0;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        const std::vector<std::string>& row = rows[r];
        if (row.size() < 4 || row[0].rfind("---", 0) == 0) continue;
        const std::vector<std::string> formulas = tokens(row[2]);
        const std::vector<std::string> gives = tokens(row[3]);
        ASSERT_EQ(formulas.size(), gives.size()) << row[0];
        ASSERT_FALSE(formulas.empty()) << row[0];
        for (std::size_t i = 0; i < formulas.size(); ++i) {
            EXPECT_EQ(engine.calc(formulas[i]), gives[i]) << formulas[i];
            ++examples;
        }
    }
    EXPECT_GT(examples, 30);
}

}  // namespace
