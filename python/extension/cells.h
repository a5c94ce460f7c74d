// cells.h - the cells a call reads, and their reading during the call.
//
// A Python caller gives cells as a mapping of A1-style names to values,
// converted once into a CellTable that every thread reads without the GIL,
// or as a callable (column, row) -> value, called with the GIL. Either is
// installed on an instance (kalven_set_cell_reader) only while a call
// reads it: the engine holds no Python object beyond a call.
#ifndef KALVEN_PYTHON_CELLS_H
#define KALVEN_PYTHON_CELLS_H

#include <pybind11/pybind11.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "cell_table.h"
#include "cell_values.h"
#include "kalven/kalven.hpp"

namespace kalven::python {

namespace py = pybind11;

// No cells, a table or a callable. Made, copied and destroyed with the GIL;
// what it holds may be read without it while a copy lives.
class Cells {
public:
    Cells() = default;

    // The cells an argument gives: None none, a mapping (a dict or any
    // collections.abc.Mapping) its table, with the strings in code page
    // `page`, a callable itself. Raises TypeError for anything else and what
    // CellTable::from_mapping raises for a mapping.
    static Cells from_argument(py::handle argument, std::uint16_t page);

    bool none() const { return !table_ && !callable_; }
    const CellTable* table() const { return table_.get(); }
    // The callable (borrowed), or nullptr.
    PyObject* callable() const { return callable_.ptr(); }
    std::uint16_t code_page() const { return page_; }

    // The argument they are made from again: a new dict of the cells
    // ({"A1": 5.0}), the callable, or None.
    py::object argument() const;

    // The garbage collector's view of the callable.
    int traverse(visitproc visit, void* arg) const {
        Py_VISIT(callable_.ptr());
        return 0;
    }
    void clear() { callable_ = py::object(); }

private:
    std::shared_ptr<const CellTable> table_;
    py::object callable_;
    std::uint16_t page_ = 0;
};

// What stops a whole batch of calls (calc_many) instead of a single one: an
// exception of a cells callable that is no Exception (KeyboardInterrupt,
// SystemExit), or a callable's call of the engine reading its cells.
// `raised` is the first such exception (a new reference), changed with the
// GIL; `stopped` is read without it.
struct BatchStop {
    std::atomic<bool> stopped{false};
    PyObject* raised = nullptr;
};

// The cells of a Cells, installed on an engine instance for as long as this
// lives (nothing is installed for none): its reader reads them for the
// calls made meanwhile, on the thread that made it. Made and destroyed
// without the GIL (a callable's reader takes it around each call of the
// callable); the Cells must outlive it.
//
// What goes wrong with a callable, its exception or an unusable value, is
// kept: that cell and every later one of the call are ERR to the engine,
// without calling the callable again, and take_failure hands the exception
// over once the call has returned.
//
// `owner` stands for the Engine whose call reads the cells (its own
// instance, whichever instance this reading is installed on): while the
// callable runs, a call of that Engine from it is refused, on every thread
// and however deep the callables nest (refuses_engine).
class CellReading {
public:
    // `stop`, when given, is set when the callable raises an exception that
    // is no Exception or calls the owner.
    CellReading(const Engine& engine, const Cells& cells, const void* owner, BatchStop* stop = nullptr);
    ~CellReading();
    CellReading(const CellReading&) = delete;
    CellReading& operator=(const CellReading&) = delete;

    // A new reference to the exception kept during the calls since the last
    // take, or nullptr; the next call reads the callable again. Without the
    // GIL as well.
    PyObject* take_failure() noexcept {
        refused_ = false;
        return std::exchange(failure_, nullptr);
    }

    // Whether a cells callable running on this thread reads for a call of
    // `owner`: that call of the owner must not run. The reading then fails
    // with RuntimeError whatever the callable does with the refusal, so the
    // same misuse gives the same error every time. Needs the GIL.
    static bool refuses_engine(const void* owner) noexcept;

private:
    static void read_table(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) noexcept;
    static void read_callable(void* context, std::uint16_t column, std::uint16_t row, kalven_cell* out) noexcept;
    // Keeps the Python error set (the GIL held).
    void keep_failure() noexcept;

    std::uint16_t handle_ = 0;  // where the reader is installed; 0 when none is
    const CellTable* table_ = nullptr;
    std::size_t cursor_ = 0;
    PyObject* callable_ = nullptr;
    std::uint16_t page_ = 0;
    CellEntry last_;  // the cell the callable gave last: its text lives until the next read
    PyObject* failure_ = nullptr;
    const void* owner_ = nullptr;
    BatchStop* stop_ = nullptr;
    mutable bool refused_ = false;        // the callable called the owner
    const CellReading* outer_ = nullptr;  // the reading whose callable this one's call runs in
};

// A Python thread state for a native thread that calls Python now and then
// (a calc_many worker reading a callable's cells), made once for the
// thread's life so that each call only takes the GIL. Made and destroyed
// without the GIL held.
class PythonThread {
public:
    PythonThread();
    ~PythonThread();
    PythonThread(const PythonThread&) = delete;
    PythonThread& operator=(const PythonThread&) = delete;

private:
    PyGILState_STATE state_;
    PyThreadState* saved_;
};

// Raises the exception object `failure` (a new reference, which it takes
// over) with its traceback: throws pybind11::error_already_set.
[[noreturn]] void raise_failure(PyObject* failure);

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_CELLS_H
