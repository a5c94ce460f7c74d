/*
 * Turns a Python cells argument into a table or a callable and serves it to the engine through a C
 * callback while a CellReading lives. The reading installs one of its two static readers with
 * itself as context, and its destructor removes it. No exception may leave a callback, so a
 * callable's error is kept in the reading and raised after the call by way of take_failure and
 * raise_failure. A thread-local chain of readings whose callables are running lets refuses_engine
 * find a call back into an engine that is being read.
 */
#include "cells.h"

#include <exception>
#include <new>
#include <string>
#include <utility>

namespace kalven::python {
namespace {

// The reading whose callable runs on this thread (the innermost, when
// callables call other engines), or nullptr.
thread_local const CellReading* running_reading = nullptr;

constexpr const char* reentry_text = "a cells callable cannot call the engine that is reading its cells";

bool is_mapping(py::handle argument) {
    if (PyDict_Check(argument.ptr())) return true;
    const py::object mapping = py::module_::import("collections.abc").attr("Mapping");
    const int is = PyObject_IsInstance(argument.ptr(), mapping.ptr());
    if (is < 0) throw py::error_already_set();
    return is == 1;
}

}  // namespace

// The mapping test comes before the callable test, so a mapping that also defines __call__ is read
// as a table. The frame helper is imported and asked last, only for an argument that is neither.
Cells Cells::from_argument(py::handle argument, std::uint16_t page) {
    Cells cells;
    cells.page_ = page;
    if (argument.is_none()) return cells;
    if (is_mapping(argument)) {
        cells.table_ = CellTable::from_mapping(argument.ptr(), page);
    } else if (PyCallable_Check(argument.ptr())) {
        cells.callable_ = py::reinterpret_borrow<py::object>(argument);
    } else if (const py::object frame = py::module_::import("kalven._frames").attr("optional_frame_cells")(argument);
               !frame.is_none()) {
        cells.table_ = CellTable::from_mapping(frame.ptr(), page);
    } else {
        throw py::type_error(std::string("cells is a mapping of cell names to values, a pandas DataFrame or a "
                                         "callable (column, row) -> value, not ") +
                             Py_TYPE(argument.ptr())->tp_name);
    }
    return cells;
}

py::object Cells::argument() const {
    if (table_) {
        PyObject* cells = table_->as_dict(page_);
        if (cells == nullptr) throw py::error_already_set();
        return py::reinterpret_steal<py::object>(cells);
    }
    if (callable_) return callable_;
    return py::none();
}

// handle_ is set only once the reader is installed: with no cells it stays 0 and the destructor
// leaves the engine alone.
CellReading::CellReading(const Engine& engine, const Cells& cells, const void* owner, BatchStop* stop)
    : table_(cells.table()), callable_(cells.callable()), page_(cells.code_page()), owner_(owner), stop_(stop) {
    if (cells.none()) return;
    const std::uint16_t code =
        kalven_set_cell_reader(engine.handle(), table_ != nullptr ? read_table : read_callable, this);
    if (code != KALVEN_OK) throw EngineError(code);
    handle_ = engine.handle();
}

// The reader goes first, because its context is this object. The GIL is taken only when an untaken
// failure has to be released.
CellReading::~CellReading() {
    if (handle_ != 0) kalven_set_cell_reader(handle_, nullptr, nullptr);
    // (stop_->raised is the batch's to release.)
    if (failure_ != nullptr) {
        const PyGILState_STATE gil = PyGILState_Ensure();
        Py_DECREF(failure_);
        PyGILState_Release(gil);
    }
}

// Runs without the GIL. The table is shared and const, so the search position is kept in this
// reading's cursor_. For a cell the table lacks, out stays as the engine passed it.
void CellReading::read_table(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) noexcept {
    auto* self = static_cast<CellReading*>(context);
    if (const CellEntry* cell = self->table_->find(column, row, self->cursor_)) cell->fill(out);
}

void CellReading::read_callable(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) noexcept {
    auto* self = static_cast<CellReading*>(context);
    if (self->failure_ != nullptr) {
        out->kind = KALVEN_CELL_ERR;
        return;
    }
    const PyGILState_STATE gil = PyGILState_Ensure();
    bool read = false;
    // Links this reading in front of the one already running. When A's callable calls engine B and
    // B's callable runs, the chain is B, then A, so a call of A from there is still found.
    self->outer_ = std::exchange(running_reading, self);
    try {
        PyObject* value = PyObject_CallFunction(self->callable_, "HH", column, row);
        read = value != nullptr && read_cell_value(value, self->page_, CellPosition{column, row}, self->last_);
        Py_XDECREF(value);
    } catch (const std::bad_alloc&) {
        PyErr_NoMemory();
    } catch (...) {
        PyErr_SetString(PyExc_RuntimeError, "reading a cell failed");
    }
    running_reading = self->outer_;
    if (self->refused_) {
        // Whatever the callable made of the refusal, the call fails with it.
        if (read || !PyErr_ExceptionMatches(PyExc_RuntimeError)) {
            PyErr_Clear();
            PyErr_SetString(PyExc_RuntimeError, reentry_text);
        }
        read = false;
    }
    if (read) {
        self->last_.fill(out);
    } else {
        self->keep_failure();
        out->kind = KALVEN_CELL_ERR;
    }
    PyGILState_Release(gil);
}

void CellReading::keep_failure() noexcept {
    PyObject* type = nullptr;
    PyObject* value = nullptr;
    PyObject* traceback = nullptr;
    PyErr_Fetch(&type, &value, &traceback);
    if (type == nullptr) {
        PyErr_SetString(PyExc_SystemError, "a cell failed without an exception");
        PyErr_Fetch(&type, &value, &traceback);
    }
    // Only the exception object is kept, so it must be a real instance that carries its own
    // traceback before type and traceback are released.
    PyErr_NormalizeException(&type, &value, &traceback);
    if (traceback != nullptr && value != nullptr) PyException_SetTraceback(value, traceback);
    Py_XDECREF(type);
    Py_XDECREF(traceback);
    failure_ = value;
    if (stop_ != nullptr && value != nullptr && (refused_ || !PyErr_GivenExceptionMatches(value, PyExc_Exception))) {
        if (stop_->raised == nullptr) stop_->raised = Py_NewRef(value);
        // Relaxed order is enough: the flag only says to stop, and raised is guarded by the GIL.
        stop_->stopped.store(true, std::memory_order_relaxed);
    }
}

bool CellReading::refuses_engine(const void* owner) noexcept {
    for (const CellReading* r = running_reading; r != nullptr; r = r->outer_) {
        if (r->owner_ == owner) {
            r->refused_ = true;
            return true;
        }
    }
    return false;
}

// The members initialise in declaration order: the state is made with the GIL taken, then the GIL
// is let go while the state stays. The destructor undoes this in reverse.
PythonThread::PythonThread() : state_(PyGILState_Ensure()), saved_(PyEval_SaveThread()) {}

PythonThread::~PythonThread() {
    PyEval_RestoreThread(saved_);
    PyGILState_Release(state_);
}

void raise_failure(PyObject* failure) {
    // PyErr_Restore takes over all three references, hence the new one for the type; the traceback
    // getter already returns a new one.
    PyErr_Restore(Py_NewRef(reinterpret_cast<PyObject*>(Py_TYPE(failure))), failure, PyException_GetTraceback(failure));
    throw py::error_already_set();
}

}  // namespace kalven::python
