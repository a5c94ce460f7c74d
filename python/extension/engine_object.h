// engine_object.h - kalven.Engine: one engine instance for Python.
#ifndef KALVEN_PYTHON_ENGINE_OBJECT_H
#define KALVEN_PYTHON_ENGINE_OBJECT_H

#include <pybind11/pybind11.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "cells.h"
#include "instance.h"
#include "outcome.h"

namespace kalven::python {

namespace py = pybind11;

// The settings an Engine is made with, each None for "as the profile has
// it", and the cells its formulas read (None: none, references are NA).
// The profile is None for the built-in defaults, "user" for the settings the
// library read when it was loaded, or the path of an INI file.
struct EngineOptions {
    py::object profile = py::none();
    py::object functions = py::none();
    py::object seed = py::none();
    py::object decimal = py::none();
    py::object list_separator = py::none();
    py::object thousands = py::none();
    py::object code_page = py::none();
    py::object sort_order = py::none();
    py::object cells = py::none();
};

// Every method needs the GIL and releases it while the engine runs. The
// instance is shared with the calls that run on it, so closing an engine
// that another thread is using frees the instance only when that call ends.
//
// The engine's cells (a mapping is converted when the engine is made) are
// read by calc, text and calc_many, unless a call gives cells of its own
// (`cells` not None), which are read instead for that call.
class EngineObject {
public:
    explicit EngineObject(const EngineOptions& options);

    // The instance; raises kalven.EngineError (70, "no instance") once
    // closed, and RuntimeError on a call from inside a cells callable that
    // this engine is reading (on any thread: CellReading::refuses_engine).
    std::shared_ptr<Instance> instance() const;
    void close();

    // The settings record: decimal, list_separator, thousands (one-character
    // str), code_page (int), sort_order (str), functions ("faithful" or
    // "complete"), seed (the int the engine was made with, or None);
    // Engine(**settings) makes an engine with the same settings.
    py::dict settings() const;
    std::string repr() const;

    // The engine's cells as given: a dict of the mapping's cells by their
    // names ("A1"), the callable, or None.
    py::object cells() const { return cells_.argument(); }
    // What pickle keeps: the settings record, with "cells" when there are.
    py::dict state() const;

    py::object calc(py::handle formula, py::handle cells) const;
    py::object text(py::handle formula, py::handle cells) const;
    py::bytes bytecode(py::handle formula) const;
    void check(py::handle formula) const;
    py::object calc_many(py::handle formulas, int threads, py::handle cells, bool as_frame) const;

    // The formula compiled once for the compile cell `cell`; raises
    // kalven.CompileError as check does.
    Formula compile(py::handle formula, CellPosition cell) const;

    // The cells of a call: the engine's, or those it gives (not None).
    Cells call_cells(py::handle cells, const Instance& instance) const;

    // For the garbage collector: the callable is the one object an engine
    // holds that may hold the engine again.
    int traverse(visitproc visit, void* arg) const { return cells_.traverse(visit, arg); }
    void clear() { cells_.clear(); }

private:
    std::shared_ptr<Instance> instance_;
    Cells cells_;
    std::optional<std::uint32_t> seed_;
};

// Runs `make()` (which returns an Outcome) without the GIL, in the
// instance's turn, with the cells installed for it; raises what a cells
// callable raised. `owner` stands for the engine whose call it is.
template <typename Make>
Outcome with_cells(const Instance& instance, const Cells& cells, const void* owner, Make make) {
    PyObject* failure = nullptr;
    Outcome o;
    {
        py::gil_scoped_release released;
        const Instance::Turn turn(instance);
        CellReading reading(instance.engine(), cells, owner);
        o = make();
        failure = reading.take_failure();
    }
    if (failure != nullptr) raise_failure(failure);
    return o;
}

// The options of a settings record (as EngineObject::settings gives, or
// EngineObject::state, with its cells); raises TypeError for a key that
// names no setting.
EngineOptions options_from_settings(const py::dict& settings);

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_ENGINE_OBJECT_H
