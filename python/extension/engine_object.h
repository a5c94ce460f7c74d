// engine_object.h - kalven.Engine: one engine instance for Python.
#ifndef KALVEN_PYTHON_ENGINE_OBJECT_H
#define KALVEN_PYTHON_ENGINE_OBJECT_H

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

#include "instance.h"

namespace kalven::python {

namespace py = pybind11;

// The settings an Engine is made with, each None for "as the profile has
// it". More keywords (the cells a formula may read) can join these.
struct EngineOptions {
    py::object profile = py::none();
    py::object decimal = py::none();
    py::object list_separator = py::none();
    py::object thousands = py::none();
    py::object code_page = py::none();
    py::object sort_order = py::none();
};

// Every method needs the GIL and releases it while the engine runs. The
// instance is shared with the calls that run on it, so closing an engine
// that another thread is using frees the instance only when that call ends.
class EngineObject {
public:
    explicit EngineObject(const EngineOptions& options);

    // The instance; raises kalven.EngineError (70, "no instance") once closed.
    std::shared_ptr<Instance> instance() const;
    void close();

    // The settings record: decimal, list_separator, thousands (one-character
    // str), code_page (int), sort_order (str); Engine(**settings) makes an
    // engine with the same settings, whatever the profile holds.
    py::dict settings() const;
    std::string repr() const;

    py::object calc(py::handle formula) const;
    py::object text(py::handle formula) const;
    py::bytes bytecode(py::handle formula) const;
    void check(py::handle formula) const;
    py::list calc_many(py::handle formulas, int threads) const;

private:
    std::shared_ptr<Instance> instance_;
};

// The options of a settings record (as EngineObject::settings gives);
// raises TypeError for a key that names no setting.
EngineOptions options_from_settings(const py::dict& settings);

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_ENGINE_OBJECT_H
