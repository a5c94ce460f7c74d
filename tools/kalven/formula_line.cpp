/*
 * Takes one line through the blank check, the conversion to the page, the engine and the
 * conversion back, and sorts the outcome into a status. Each step runs only if the one before let
 * the line through, so text and undefined are filled on success alone.
 */
#include "formula_line.h"

namespace kalven_command {

bool is_blank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

LineResult run_line(Calculator& calculator, TextEncoding& encoding, std::string_view text, Action action) {
    LineResult result;
    if (is_blank(text)) {
        result.blank = true;
        return result;
    }
    std::string engine_text;
    TextEncoding::Problem problem;
    if (!encoding.to_engine(text, engine_text, problem)) {
        // A conversion problem becomes an Outcome like the engine's own failures, so the messages
        // and the JSON need no separate case for it.
        result.outcome = Calculator::not_a_formula(problem.offset, problem.reason);
        return result;
    }
    // The code page has one byte per character: the engine's offsets count
    // the user's characters.
    result.outcome = action == Action::bytecode ? calculator.bytecode(engine_text) : calculator.evaluate(engine_text);
    if (result.outcome.ok()) result.text = encoding.to_user(result.outcome.text, result.undefined);
    return result;
}

Status line_status(const LineResult& result) {
    if (result.ok()) return Status::ok;
    return result.outcome.code == KALVEN_NOT_A_FORMULA ? Status::formula_failed : Status::internal_error;
}

}  // namespace kalven_command
