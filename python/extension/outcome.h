// outcome.h - what one formula gave, as plain data, made without the GIL.
#ifndef KALVEN_PYTHON_OUTCOME_H
#define KALVEN_PYTHON_OUTCOME_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "code_page.h"
#include "kalven/kalven.hpp"

namespace kalven::python {

// A formula's value, or why it has none: the text does not compile (or
// cannot be written in the code page), or the engine failed otherwise.
struct Outcome {
    enum class Status : std::uint8_t { value, compile_error, engine_error };
    Status status = Status::value;
    Kind kind = Kind::err;   // value
    double number = 0;       // value of kind number
    std::uint16_t code = 0;  // engine_error: the result code (text: a text of its own, or "" for the code's)
    std::size_t offset = 0;  // compile_error: where the text stopped being a formula
    std::string text;        // value: the result text; compile_error: the reason
    std::string hint;        // compile_error: the hint for a spreadsheet habit (kalven_hint), or ""
};

// Evaluates the formula text (in the code page) with the engine. Touches no
// Python object.
Outcome evaluate(const Engine& engine, std::string_view formula);

// Compiles it only; a value outcome when it compiles.
Outcome check(const Engine& engine, std::string_view formula);

// Compiles it only, for its bytecode, which goes to `bytes` when it compiles.
Outcome bytecode(const Engine& engine, std::string_view formula, std::vector<std::uint8_t>& bytes);

// Compiles it for the compile cell `cell` (Engine::compile_at): the formula
// goes to `out` when it compiles.
Outcome compile(const Engine& engine, std::string_view formula, CellPosition cell, Formula& out);

// Runs a prepared formula with the current cell at `cell` (Engine::run).
Outcome run(const Engine& engine, const Formula& formula, CellPosition cell);

// The compile error of a formula holding a character the page cannot hold.
Outcome unwritable(const UnwritableCharacter& failure);

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_OUTCOME_H
