// The batch: formulas from the command line, from files or from standard
// input, each line giving exactly one output line, in input order.
//
// run_block is the unit of work: it turns a block of input lines into their
// reports and touches no shared state but the engine instance and the
// encoding it is given, so blocks can be shared out among threads, each with
// its own calculator and encoding, and their reports written in order.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "calculator.h"
#include "encoding.h"
#include "formula_line.h"
#include "input.h"
#include "options.h"
#include "output.h"
#include "status.h"

namespace kalven_command {

struct BatchSettings {
    Action action = Action::evaluate;
    bool json = false;
    bool excerpt = false;  // the text and a caret under a failure's column
    bool single = false;   // the one formula of the command line
};

// The reports of a block of lines from one source (`file` names it in
// messages; empty: not named).
std::vector<LineReport> run_block(Calculator& calculator, TextEncoding& encoding, const BatchSettings& settings,
                                  std::string_view file, std::span<const InputLine> lines);

// Runs the whole batch of the options' formulas or sources; the worst status.
Status run_batch(const Options& options, Calculator& calculator, TextEncoding& encoding, Output& output);

}  // namespace kalven_command
