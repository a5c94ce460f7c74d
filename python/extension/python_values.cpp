/*
 * Turns outcomes into Python objects and exceptions, using the constants and classes that
 * load_python_values stores in one shared table. That load has to come first, since until then the
 * entries are null. A failure goes through error_object, which builds the exception, and
 * raise_object, which sets it and throws error_already_set for pybind11 to hand on to Python.
 */
#include "python_values.h"

#include <pybind11/pybind11.h>

namespace kalven::python {
namespace {

namespace py = pybind11;

// The objects of kalven._values: strong references, kept for the life of
// the process (the module is never unloaded).
struct ValueTypes {
    PyObject* na = nullptr;
    PyObject* err = nullptr;
    PyObject* compile_error = nullptr;
    PyObject* engine_error = nullptr;
};
ValueTypes types;

// release() gives up ownership without a decref, so the count stays raised for as long as the
// table holds the pointer.
PyObject* strong(const py::module_& module, const char* name) { return py::object(module.attr(name)).release().ptr(); }

[[noreturn]] void raise_object(PyObject* error) {
    // Null means that building the exception failed: Python's error from that is already set and
    // is the one thrown.
    if (error != nullptr) {
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error)), error);
        // PyErr_SetObject takes a reference of its own, so the one passed in is dropped here.
        Py_DECREF(error);
    }
    throw py::error_already_set();
}

}  // namespace

void load_python_values() {
    const py::module_ values = py::module_::import("kalven._values");
    types.na = strong(values, "NA");
    types.err = strong(values, "ERR");
    types.compile_error = strong(values, "CompileError");
    types.engine_error = strong(values, "EngineError");
}

PyObject* na_object() { return types.na; }

PyObject* err_object() { return types.err; }

// Looks at the kind alone: a failed outcome also has kind err and would come out as ERR, so its
// status has to be tested before.
PyObject* value_object(const Outcome& outcome, std::uint16_t page) {
    switch (outcome.kind) {
        case Kind::number:
            return PyFloat_FromDouble(outcome.number);
        case Kind::string:
            return decode_text(outcome.text, page);
        case Kind::na:
            return Py_NewRef(types.na);
        case Kind::empty:  // a sheet's empty cell: no formula has it
            return Py_NewRef(Py_None);
        case Kind::err:
            break;
    }
    return Py_NewRef(types.err);
}

PyObject* error_object(const Outcome& outcome, PyObject* formula) {
    if (outcome.status == Outcome::Status::compile_error) {
        if (outcome.hint.empty()) {
            return PyObject_CallFunction(types.compile_error, "Ons", formula, static_cast<Py_ssize_t>(outcome.offset),
                                         outcome.text.c_str());
        }
        return PyObject_CallFunction(types.compile_error, "Onss", formula, static_cast<Py_ssize_t>(outcome.offset),
                                     outcome.text.c_str(), outcome.hint.c_str());
    }
    return PyObject_CallFunction(types.engine_error, "is", static_cast<int>(outcome.code),
                                 outcome.text.empty() ? kalven_result_text(outcome.code) : outcome.text.c_str());
}

void raise_error(const Outcome& outcome, PyObject* formula) { raise_object(error_object(outcome, formula)); }

void raise_engine_error(std::uint16_t code, std::string_view text) {
    Outcome o;
    o.status = Outcome::Status::engine_error;
    o.code = code;
    o.text = text;
    // Null will do for the formula: the engine_error branch never reads it.
    raise_object(error_object(o, nullptr));
}

}  // namespace kalven::python
