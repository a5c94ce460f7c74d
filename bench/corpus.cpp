/*
 * Reads the corpus and the long formulas from paths fixed at build time, skipping empty lines and
 * throwing when a file cannot be opened, and builds the sweep's texts.
 */
#include "corpus.h"

#include <fstream>
#include <stdexcept>

namespace bench {

std::vector<CorpusLine> load_corpus() {
    std::ifstream in(KALVEN_BENCH_CORPUS);
    if (!in) throw std::runtime_error("cannot read " KALVEN_BENCH_CORPUS);
    std::vector<CorpusLine> lines;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) continue;
        const auto first = line.find('\t');
        const auto second = line.find('\t', first + 1);
        // For "a\tb\tc" the tabs are at 1 and 3, so the second column is substr(2, 1), "b"; the
        // third is dropped.
        CorpusLine c{line.substr(0, first), line.substr(first + 1, second - first - 1)};
        if (c.muparser == "-") c.muparser.clear();
        lines.push_back(c);
    }
    return lines;
}

std::vector<std::string> load_long_formulas() {
    std::ifstream in(KALVEN_BENCH_LONG_FORMULAS);
    if (!in) throw std::runtime_error("cannot read " KALVEN_BENCH_LONG_FORMULAS);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

std::string sum_of_ones(int length) {
    std::string text;
    while (static_cast<int>(text.size()) < length) text += "+1";
    return text;
}

}  // namespace bench
