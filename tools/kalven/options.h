// The command line: GNU conventions through getopt_long.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kalven/kalven.hpp"
#include "user_text.h"

namespace kalven_command {

// A --cell NAME=VALUE, or a --cells FILE.
struct CellOption {
    bool from_file = false;
    std::string argument;
};

struct Options {
    bool bytecode = false;               // --bytecode: the bytecode instead of the result
    bool json = false;                   // --json: one JSON object per line
    TextMode encoding = TextMode::utf8;  // --encoding=utf-8 or native (--raw)
    unsigned jobs = 1;                   // -j, --jobs N: batch input on N threads
    bool has_profile = false;
    std::string profile;               // --profile FILE
    std::vector<std::string> sources;  // --file FILE and "-", in order; "-" is standard input
    std::vector<std::string> formulas;
    std::vector<CellOption> cells;                  // --cell and --cells, in order
    char delimiter = ',';                           // --delimiter: between the fields of CSV files
    std::optional<std::uint32_t> seed;              // --seed N: the @RAND state to start from
    std::optional<kalven::FunctionMode> functions;  // --functions=complete|faithful
    std::optional<std::string> rows;                // --rows FILE.csv: the formulas over its records
    bool header = false;                            // --header: the first record names the fields
    std::optional<std::string> sheet;               // --sheet FILE.csv: the file computed as a sheet
    bool entries = false;                           // --formulas: the sheet's entries, not its values

    // A --cells - (standard input) among the cells.
    bool cells_from_standard_input() const;
};

enum class ParseResult { run, exit_ok, usage_error };

// Parses the arguments. --help and --version print their text and give
// exit_ok; a usage error is reported on standard error, one line naming it
// and "Try 'kalven --help'.". An argument that begins with "-" and then
// neither a letter nor "-" is a formula ("-2^2", "-@PI", "-.5"), not an
// option.
ParseResult parse_options(int argc, char** argv, Options& options);

}  // namespace kalven_command
