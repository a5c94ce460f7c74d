// The benchmark corpus: one formula a line in three tab-separated columns,
// the engine's own syntax, the same formula for muparser ("-" where it has
// none) and the spreadsheet form.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct CorpusLine {
    std::string engine;
    std::string muparser;  // empty where muparser has no equivalent
};

std::vector<CorpusLine> load_corpus();

// The long arithmetic formulas (long_formulas.txt): sums, products and nested
// parentheses of 80 to 240 characters, one a line, the same text for the
// engine and the hardware baseline.
std::vector<std::string> load_long_formulas();

// "+1+1+...+1" of `length` characters (an even length of 4 or more): the
// length sweep, one number and one operator every two characters.
std::string sum_of_ones(int length);

}  // namespace bench
