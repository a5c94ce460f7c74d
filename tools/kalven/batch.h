// The batch: formulas from the command line, from files or from standard
// input, each line giving exactly one output line, in input order.
//
// run_block is the unit of work: it turns a block of input lines into their
// reports and touches no shared state but the engine instance it is given,
// so blocks can be shared out among threads, each with its own instance,
// and their reports written in order.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula_line.h"
#include "input.h"
#include "options.h"
#include "output.h"
#include "sheet.h"
#include "status.h"

namespace kalven_command {

struct BatchSettings {
    Action action = Action::evaluate;
    TextMode mode = TextMode::utf8;
    bool json = false;
    bool excerpt = false;  // the text and a caret under a failure's column
    bool single = false;   // the one formula of the command line
};

// The report of one input line from a source (`file` names it in messages;
// empty: not named).
// The engine takes and gives its code page's bytes (kalven::Encoding::code_page).
LineReport report_line(const kalven::Engine& engine, const BatchSettings& settings, std::string_view file,
                       const InputLine& line);

// The reports of a block of lines from one source.
std::vector<LineReport> run_block(const kalven::Engine& engine, const BatchSettings& settings, std::string_view file,
                                  std::span<const InputLine> lines);

// Where the blocks of the batch go, in input order: through one instance
// at once, or shared out among threads (worker_pool.h).
class BlockSink {
public:
    virtual ~BlockSink() = default;
    // Takes a block of lines from `file` (empty: not named; `lines` may be
    // emptied). False once writing has failed: nothing more is written.
    virtual bool run(std::string_view file, std::vector<InputLine>& lines) = 0;
    // A message of the batch's own (a file that cannot be read), for
    // standard error in its place after the reports before it, with its
    // status.
    virtual void notice(std::string text, Status status) = 0;
    // Once every block has been given: the worst status of all.
    virtual Status finish() = 0;
};

// Runs the whole batch of the options' formulas or sources; the worst status.
// With options.jobs above 1 the sources are evaluated on that many threads,
// each with an instance of the settings of `engine` reading the same cells
// (`sheet`, null: none).
Status run_batch(const Options& options, const kalven::Engine& engine, const Sheet* sheet, Output& output);

}  // namespace kalven_command
