/*
 * Compiles a formula once through its engine and then runs the compiled form for one cell or for
 * the records of a table. A run fetches the engine, takes a shared hold on its instance, settles
 * which cells the call reads, and only then evaluates. The Python engine object and the text are
 * kept beside the compiled formula, since errors, repr and pickling need them. Cell arguments from
 * Python are turned into positions here too, for evaluation and for the module's compile calls.
 */
#include "formula_object.h"

#include <utility>
#include <vector>

#include "outcome.h"
#include "python_values.h"
#include "record_columns.h"
#include "rows.h"

namespace kalven::python {
namespace {

// Takes over a new reference. Null means that a Python error is already set, and it is thrown on
// as a C++ exception.
py::object steal(PyObject* object) {
    if (object == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(object);
}

// A corner's name with the "$" the formula writes: "$B7".
std::string corner_name(CellPosition p, bool column_absolute, bool row_absolute) {
    std::string name = column_absolute ? "$" : "";
    name += column_name(p.column);
    if (row_absolute) name += '$';
    return name + std::to_string(p.row);
}

}  // namespace

CellPosition cell_argument(py::handle at, const char* what) {
    if (PyUnicode_Check(at.ptr())) {
        if (const std::optional<CellPosition> p = parse_cell_name(at.cast<std::string>())) return *p;
        throw py::value_error(std::string(what) + " names a cell, A1 to IV8192, not " +
                              py::repr(at).cast<std::string>());
    }
    // A tuple of another length, or one holding anything but ints, falls through to the TypeError
    // at the end; ints off the sheet raise ValueError.
    if (PyTuple_Check(at.ptr()) && PyTuple_GET_SIZE(at.ptr()) == 2) {
        const py::tuple pair = py::reinterpret_borrow<py::tuple>(at);
        if (PyLong_Check(pair[0].ptr()) && PyLong_Check(pair[1].ptr())) {
            const long long column = PyLong_AsLongLong(pair[0].ptr());
            const long long row = PyLong_AsLongLong(pair[1].ptr());
            // An int too large for long long comes back as -1 with OverflowError set. The error is
            // dropped because -1 fails the range test below for column and row alike, so (0,
            // 10**30) gets the same ValueError as (0, 9000).
            if (PyErr_Occurred()) PyErr_Clear();
            if (column >= 0 && column <= 255 && row >= 1 && row <= 8192) {
                return CellPosition{static_cast<std::uint16_t>(column), static_cast<std::uint16_t>(row)};
            }
            throw py::value_error(std::string(what) + " is a cell of columns 0 to 255 and rows 1 to 8192, not " +
                                  py::repr(at).cast<std::string>());
        }
    }
    throw py::type_error(std::string(what) + " is a cell name such as \"B7\" or a (column, row) tuple, not " +
                         Py_TYPE(at.ptr())->tp_name);
}

FormulaObject::FormulaObject(py::object engine, py::object text, CellPosition cell)
    : engine_(std::move(engine)), text_(std::move(text)) {
    // Reads the members, not the parameters, which were moved from above.
    formula_ = engine_.cast<const EngineObject&>().compile(text_, cell);
}

const EngineObject& FormulaObject::engine_object() const {
    // clear() leaves engine_ a null object, which must not reach the cast.
    if (!engine_) raise_engine_error(KALVEN_NO_INSTANCE);
    return engine_.cast<const EngineObject&>();
}

py::list FormulaObject::references() const {
    const py::object reference = py::module_::import("kalven._values").attr("Reference");
    py::list list;
    for (const Reference& r : formula_.references()) {
        list.append(reference(corner_name(r.first, r.first_column_absolute, r.first_row_absolute),
                              corner_name(r.last, r.last_column_absolute, r.last_row_absolute)));
    }
    return list;
}

py::bytes FormulaObject::bytecode() const {
    const std::vector<std::uint8_t> code = formula_.bytecode();
    return py::bytes(reinterpret_cast<const char*>(code.data()), code.size());
}

py::object FormulaObject::evaluate(py::handle cells, py::handle at) const {
    const EngineObject& engine = engine_object();
    const CellPosition cell = at.is_none() ? formula_.compile_cell() : cell_argument(at, "at");
    // Held for the whole run: the GIL is released meanwhile, and another thread may close the
    // engine.
    const std::shared_ptr<Instance> i = engine.instance();
    const Outcome o =
        with_cells(*i, engine.call_cells(cells, *i), i.get(), [&] { return run(i->engine(), formula_, cell); });
    if (o.status != Outcome::Status::value) raise_error(o, text_.ptr());
    return steal(value_object(o, i->code_page()));
}

py::object FormulaObject::evaluate_rows(py::handle columns, int threads, py::handle cells, bool texts) const {
    const EngineObject& engine = engine_object();
    const std::shared_ptr<Instance> i = engine.instance();
    const Cells call_cells = engine.call_cells(cells, *i);
    const std::unique_ptr<RecordColumns> table = RecordColumns::from_mapping(columns, i->code_page());
    return run_records(i, formula_, *table, threads, call_cells, i.get(), texts);
}

// The compiled form is left out, so unpickling compiles the text again.
py::tuple FormulaObject::state() const { return py::make_tuple(engine_, text_, cell_name(formula_.compile_cell())); }

std::string FormulaObject::repr() const {
    std::string text = "kalven.Formula(" + py::repr(text_).cast<std::string>();
    const CellPosition cell = formula_.compile_cell();
    // Column 0, row 1 is A1, the default, and is not shown. Column 1, row 7 gives
    // kalven.Formula('+A1*2', at='B7').
    if (cell.column != 0 || cell.row != 1) text += ", at='" + cell_name(cell) + "'";
    return text + ")";
}

}  // namespace kalven::python
