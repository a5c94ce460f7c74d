/*
 * Runs the engine on a formula and turns either way it can end, a result or a thrown CompileError
 * or EngineError, into a plain Outcome, so that callers test a status instead of catching. Two
 * helpers build the failed outcomes. Other exceptions pass through to the caller.
 */
#include "outcome.h"

#include <utility>

namespace kalven::python {
namespace {

// The strings come by value and are moved on, so a temporary costs no second copy; kind stays err.
Outcome compile_error(std::size_t offset, std::string reason, std::string hint = {}) {
    Outcome o;
    o.status = Outcome::Status::compile_error;
    o.offset = offset;
    o.text = std::move(reason);
    o.hint = std::move(hint);
    return o;
}

// Leaves the text empty, which error_object takes as the sign to use the code's own text.
Outcome engine_error(std::uint16_t code) {
    Outcome o;
    o.status = Outcome::Status::engine_error;
    o.code = code;
    return o;
}

}  // namespace

Outcome evaluate(const Engine& engine, std::string_view formula) {
    try {
        Value v = engine.evaluate(formula);
        Outcome o;
        o.kind = v.kind;
        o.number = v.number;
        o.text = std::move(v.text);
        return o;
    } catch (const CompileError& e) {
        return compile_error(e.offset(), e.reason(), e.hint());
    } catch (const EngineError& e) {
        return engine_error(e.code());
    }
}

Outcome check(const Engine& engine, std::string_view formula) {
    try {
        engine.check(formula);
        // A default Outcome has status value but kind err: it says only that the text compiled and
        // holds no result to convert.
        return Outcome{};
    } catch (const CompileError& e) {
        return compile_error(e.offset(), e.reason(), e.hint());
    } catch (const EngineError& e) {
        return engine_error(e.code());
    }
}

Outcome bytecode(const Engine& engine, std::string_view formula, std::vector<std::uint8_t>& bytes) {
    try {
        // Assigned only once the engine has returned: when it throws, the caller's bytes stay as
        // they were.
        bytes = engine.bytecode(formula);
        return Outcome{};
    } catch (const CompileError& e) {
        return compile_error(e.offset(), e.reason(), e.hint());
    } catch (const EngineError& e) {
        return engine_error(e.code());
    }
}

Outcome compile(const Engine& engine, std::string_view formula, CellPosition cell, Formula& out) {
    try {
        out = engine.compile_at(formula, cell);
        return Outcome{};
    } catch (const CompileError& e) {
        return compile_error(e.offset(), e.reason(), e.hint());
    } catch (const EngineError& e) {
        return engine_error(e.code());
    }
}

Outcome run(const Engine& engine, const Formula& formula, CellPosition cell) {
    try {
        // The formula comes already compiled, so only EngineError is turned into an outcome here.
        Value v = engine.run(formula, cell);
        Outcome o;
        o.kind = v.kind;
        o.number = v.number;
        o.text = std::move(v.text);
        return o;
    } catch (const EngineError& e) {
        return engine_error(e.code());
    }
}

Outcome unwritable(const UnwritableCharacter& failure) { return compile_error(failure.offset, failure.reason); }

}  // namespace kalven::python
