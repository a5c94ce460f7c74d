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

}  // namespace bench
