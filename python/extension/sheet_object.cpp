/*
 * Gives Python a sheet of cells whose values, texts and formulas live in sheet_. Methods read
 * their Python arguments while they hold the GIL, release it around the call into sheet_, and take
 * it back to build the result or raise. Texts that go into cells, and texts that come out of them,
 * pass through the code page in settings_, which the constructor fixes before it makes the sheet.
 * Entering a text runs through page_text(), then sheet_, then compile_error(), so a formula that
 * does not compile comes back as a returned object and not as an exception.
 */
#include "sheet_object.h"

#include <cmath>
#include <utility>
#include <vector>

#include "cell_values.h"
#include "code_page.h"
#include "formula_object.h"
#include "outcome.h"
#include "python_values.h"

namespace kalven::python {
namespace {

// Takes over a new reference. A null must come with a Python error already set, since
// error_already_set picks up that error and carries it to the caller.
py::object steal(PyObject* object) {
    if (object == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(object);
}

// The sheet is declared outside the inner block so that it can be built without the GIL and still
// be examined after the GIL is back, which raising needs. A failed creation shows as a sheet that
// tests false and holds its code.
Sheet created_sheet(const Settings& settings) {
    Sheet sheet;
    {
        py::gil_scoped_release released;
        sheet = Sheet(settings);
    }
    if (!sheet) raise_engine_error(sheet.creation_code());
    return sheet;
}

// The 1-based line and column of the character at `offset` of a str.
std::string line_and_column(PyObject* text, std::size_t offset) {
    std::size_t line = 1, column = 1;
    for (Py_ssize_t k = 0; k < static_cast<Py_ssize_t>(offset) && k < PyUnicode_GET_LENGTH(text); ++k) {
        if (PyUnicode_READ_CHAR(text, k) == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

SheetObject::SheetObject(const EngineOptions& options) {
    // The settings and function mode that Engine's options give, resolved
    // (and checked, with Engine's messages) on an engine made for it.
    EngineOptions o = options;
    // Only the copy is changed. Cells and a seed given in the options have no effect on the sheet.
    o.cells = py::none();
    o.seed = py::none();
    // This must be settled before the engine is made, because mode_ is read back from that engine.
    if (o.functions.is_none()) o.functions = py::str("complete");
    const EngineObject engine(o);
    settings_record_ = engine.settings();
    // The seed belongs to the engine just made, so it leaves the record before settings() can hand
    // out copies.
    PyDict_DelItemString(settings_record_.ptr(), "seed");
    {
        const std::shared_ptr<Instance> i = engine.instance();
        py::gil_scoped_release released;
        settings_ = i->settings();
        mode_ = i->function_mode();
    }
    // Needs settings_ filled in above; a failure here raises out of the constructor.
    sheet_ = created_sheet(settings_);
    // Complete mode is not set explicitly, so this relies on a new sheet starting in it.
    if (mode_ != FunctionMode::complete) {
        py::gil_scoped_release released;
        sheet_.set_function_mode(mode_);
    }
}

CellPosition SheetObject::place(py::handle cell) const { return cell_argument(cell, "a cell"); }

// Converts a str or bytes to the sheet's code page, with errors that name the cell. Needs the GIL.
// The result is a copy that owns its bytes, so callers can go on using it once they have released
// the GIL and `bytes` is gone.
std::string SheetObject::page_text(py::handle text, CellPosition where) const {
    if (!PyUnicode_Check(text.ptr()) && !PyBytes_Check(text.ptr())) {
        throw py::type_error(std::string("a cell's text is a str, not ") + Py_TYPE(text.ptr())->tp_name);
    }
    FormulaBytes bytes;
    UnwritableCharacter failure;
    if (!encode_formula(text.ptr(), settings_.code_page, bytes, failure)) {
        throw py::value_error(ValuePlace(where).name() + ": " + failure.reason);
    }
    if (bytes.view().find('\0') != std::string_view::npos) {
        throw py::value_error(ValuePlace(where).name() + ": a text holds no NUL character");
    }
    return std::string(bytes.view());
}

// Returns None for a good diagnosis, otherwise an error object that the caller returns rather than
// raises. The entry is read back from the sheet because diagnosis() has only the cell to go by.
py::object SheetObject::compile_error(CellPosition cell, const Diagnosis& why) const {
    if (why.ok()) return py::none();
    std::string entry;
    {
        py::gil_scoped_release released;
        entry = sheet_.formula(cell);
    }
    const py::object text = steal(decode_text(entry, settings_.code_page));
    Outcome o;
    o.status = Outcome::Status::compile_error;
    o.offset = why.offset;
    o.text = why.reason;
    {
        // The hint for a habit of other spreadsheets, from an instance of the
        // sheet's settings kept for it.
        py::gil_scoped_release released;
        // The GIL is released before this lock is taken, and the lock is dropped before the GIL is
        // taken back, as the two objects are destroyed in reverse order. Keep that order: a thread
        // that waited for one while holding the other could block the rest. The instance is made
        // at the first failed compile and reused afterwards.
        const std::lock_guard<std::mutex> lock(hints_lock_);
        if (!hints_) {
            hints_ = std::make_unique<Instance>();
            hints_->set_settings(settings_);
        }
        o.hint = hints_->engine().hint(entry).value_or("");
    }
    return steal(error_object(o, text.ptr()));
}

void SheetObject::set(py::handle cell, py::handle value) {
    const CellPosition where = place(cell);
    if (PyUnicode_Check(value.ptr()) || PyBytes_Check(value.ptr())) {
        // The error object enter() may return is dropped here, so set() does not report a formula
        // that fails to compile; diagnosis() for the cell does.
        enter(cell, value);
        return;
    }
    // Both are recognised by identity, and are stored as formulas because set_number below is
    // reached by finite numbers only.
    if (value.ptr() == na_object() || value.ptr() == err_object()) {
        const std::string formula = value.ptr() == na_object() ? "@NA" : "@ERR";
        py::gil_scoped_release released;
        sheet_.set_formula(where, formula);
        return;
    }
    CellEntry entry;
    if (!read_cell_value(value.ptr(), settings_.code_page, where, entry)) {
        // A TypeError is replaced by one that lists what a sheet's cell takes; any other error
        // from the reading goes on unchanged.
        if (PyErr_ExceptionMatches(PyExc_TypeError)) {
            PyErr_Clear();
            throw py::type_error(ValuePlace(where).name() +
                                 ": a sheet's cell takes a number, a str (entered as typed), kalven.NA, kalven.ERR "
                                 "or None, not " +
                                 Py_TYPE(value.ptr())->tp_name);
        }
        throw py::error_already_set();
    }
    if (entry.kind == KALVEN_CELL_EMPTY) {
        clear(cell);
        return;
    }
    // NaN and the infinities are refused, not turned into an error value; kalven.NA and kalven.ERR
    // are the way to store those.
    if (!std::isfinite(entry.number)) {
        throw py::value_error(ValuePlace(where).name() + ": a sheet's number is finite, not " +
                              py::repr(value).cast<std::string>());
    }
    // Held to the end of the method, so nothing after this line may touch a Python object.
    py::gil_scoped_release released;
    sheet_.set_number(where, entry.number);
}

py::object SheetObject::get(py::handle cell) const {
    const CellPosition where = place(cell);
    Value v;
    {
        py::gil_scoped_release released;
        // The value is copied out without the GIL, and the Python object is made from that copy
        // afterwards.
        v = sheet_.value(where);
    }
    Outcome o;
    o.kind = v.kind;
    o.number = v.number;
    o.text = std::move(v.text);
    return steal(value_object(o, settings_.code_page));
}

void SheetObject::clear(py::handle cell) {
    const CellPosition where = place(cell);
    py::gil_scoped_release released;
    sheet_.clear(where);
}

py::object SheetObject::enter(py::handle cell, py::handle text) {
    const CellPosition where = place(cell);
    // Has to come before the release below, since it reads a Python object and may raise.
    const std::string entry = page_text(text, where);
    Diagnosis why;
    {
        py::gil_scoped_release released;
        why = sheet_.enter(where, entry);
    }
    return compile_error(where, why);
}

// Takes the same path as enter(), but the sheet is told that the text is a formula instead of
// being left to judge it as typed.
py::object SheetObject::set_formula(py::handle cell, py::handle text) {
    const CellPosition where = place(cell);
    const std::string entry = page_text(text, where);
    Diagnosis why;
    {
        py::gil_scoped_release released;
        why = sheet_.set_formula(where, entry);
    }
    return compile_error(where, why);
}

// There is no diagnosis to return, as the text is stored as a string and not compiled.
void SheetObject::set_string(py::handle cell, py::handle text) {
    const CellPosition where = place(cell);
    const std::string entry = page_text(text, where);
    py::gil_scoped_release released;
    sheet_.set_string(where, entry);
}

py::object SheetObject::formula(py::handle cell) const {
    const CellPosition where = place(cell);
    std::string entry;
    {
        py::gil_scoped_release released;
        entry = sheet_.formula(where);
    }
    return steal(decode_text(entry, settings_.code_page));
}

// Builds its answer from what the sheet holds now, so it also serves for cells filled through
// set().
py::object SheetObject::diagnosis(py::handle cell) const {
    const CellPosition where = place(cell);
    Diagnosis why;
    {
        py::gil_scoped_release released;
        why = sheet_.diagnosis(where);
    }
    return compile_error(where, why);
}

// Opens the batch that commit() closes; a commit with no batch open raises.
void SheetObject::begin() {
    py::gil_scoped_release released;
    sheet_.begin();
}

void SheetObject::commit() {
    std::uint16_t code = KALVEN_OK;
    {
        py::gil_scoped_release released;
        code = kalven_sheet_commit(sheet_.get());
    }
    // The engine's 19 says only "not a formula"; here it means one thing.
    if (code == KALVEN_NOT_A_FORMULA) raise_engine_error(code, "commit without a begin: no batch is open");
    if (code != KALVEN_OK) raise_engine_error(code);
}

void SheetObject::define_name(py::handle name, py::handle reference) {
    if (!PyUnicode_Check(name.ptr())) {
        throw py::type_error(std::string("a name is a str, not ") + Py_TYPE(name.ptr())->tp_name);
    }
    if (!reference.is_none() && !PyUnicode_Check(reference.ptr())) {
        throw py::type_error(std::string("a name's reference is a str such as \"B7\" or \"A1..A12\", or None, not ") +
                             Py_TYPE(reference.ptr())->tp_name);
    }
    // Copies, so that their characters can be read without the GIL. They are UTF-8, as pybind11
    // casts a str, and do not go through the code page.
    const std::string n = name.cast<std::string>();
    const std::string r = reference.is_none() ? std::string() : reference.cast<std::string>();
    std::uint16_t code = KALVEN_OK;
    {
        py::gil_scoped_release released;
        // A reference of None goes in as a null pointer, which asks for the name to be removed.
        code = kalven_sheet_define_name(sheet_.get(), n.c_str(), reference.is_none() ? nullptr : r.c_str());
    }
    if (code == KALVEN_OK) return;
    if (code != KALVEN_NOT_A_FORMULA) raise_engine_error(code);
    // The same code has two meanings, told apart by the reference: a removal found no such name
    // (KeyError), or a definition was refused (ValueError).
    if (reference.is_none()) {
        PyErr_SetObject(PyExc_KeyError, py::str("the sheet has no name " + py::repr(name).cast<std::string>()).ptr());
        throw py::error_already_set();
    }
    throw py::value_error("cannot define " + py::repr(name).cast<std::string>() + " as " +
                          py::repr(reference).cast<std::string>() +
                          ": a name is 1 to 15 letters, digits and _ that does not begin as a cell address does "
                          "(Q1SALES and AB12 are refused, TAX2023 and RATE are names), and it stands for a cell or a "
                          "range (\"B7\", \"A1..A12\")");
}

py::list SheetObject::cycles() const {
    std::vector<CellPosition> cells;
    {
        py::gil_scoped_release released;
        cells = sheet_.cycles();
    }
    py::list names;
    for (const CellPosition p : cells) names.append(py::str(cell_name(p)));
    return names;
}

// The number of columns and the last row, both counted from A1: cells that reach to C12 give (3,
// 12).
py::tuple SheetObject::extent() const {
    std::uint16_t columns = 0, rows = 0;
    std::uint16_t code = KALVEN_OK;
    {
        py::gil_scoped_release released;
        code = kalven_sheet_extent(sheet_.get(), &columns, &rows);
    }
    if (code != KALVEN_OK) raise_engine_error(code);
    return py::make_tuple(columns, rows);
}

py::tuple SheetObject::read_csv(py::handle text) {
    if (!PyUnicode_Check(text.ptr())) {
        throw py::type_error(std::string("a CSV text is a str, not ") + Py_TYPE(text.ptr())->tp_name);
    }
    FormulaBytes bytes;
    UnwritableCharacter failure;
    if (!encode_formula(text.ptr(), settings_.code_page, bytes, failure)) {
        // No cell is known yet at this point, so the place is given as a line and column of the
        // text.
        throw py::value_error(line_and_column(text.ptr(), failure.offset) + ": " + failure.reason);
    }
    kalven_csv_report report{0, 0, 0, ""};
    std::uint16_t code = KALVEN_OK;
    {
        py::gil_scoped_release released;
        // The text goes in with its length, and `bytes` must outlive the call because the view
        // points into it.
        code = kalven_sheet_read_csv(sheet_.get(), bytes.view().data(), bytes.view().size(), &report);
    }
    if (code == KALVEN_NOT_A_FORMULA) {
        throw py::value_error(
            "the text is no CSV that fits a sheet (RFC 4180: a quotation mark only around a whole field; at most "
            "8192 records of at most 256 fields): nothing was entered");
    }
    if (code != KALVEN_OK) raise_engine_error(code);
    return py::make_tuple(report.records, report.equals_fields, report.uncompiled, py::str(report.hint));
}

py::object SheetObject::write_csv(bool formulas) const {
    std::string text;
    {
        py::gil_scoped_release released;
        text = sheet_.to_csv(formulas);
    }
    return steal(decode_text(text, settings_.code_page));
}

// Works in two passes, so that the GIL is released once for all the reads and not once per cell.
// The extent is taken first and fixes the table's size for both passes.
py::list SheetObject::columns() const {
    const py::tuple size = extent();
    const auto columns = size[0].cast<std::uint16_t>();
    const auto rows = size[1].cast<std::uint16_t>();
    std::vector<Value> values;
    {
        py::gil_scoped_release released;
        values.reserve(std::size_t{columns} * rows);
        for (std::uint16_t c = 0; c < columns; ++c) {
            // Rows count from 1 here and columns from 0. The 16-bit counter ends the loop only
            // while `rows` is below 65535, which a sheet of at most 8192 rows keeps.
            for (std::uint16_t r = 1; r <= rows; ++r) values.push_back(sheet_.value(CellPosition{c, r}));
        }
    }
    py::list table;
    for (std::uint16_t c = 0; c < columns; ++c) {
        py::list column;
        for (std::uint16_t r = 0; r < rows; ++r) {
            // Values lie column after column, and r counts from 0 here. With 12 rows, B3 is c = 1,
            // r = 2, so index 14: after the 12 values of A, then B1 and B2.
            Value& v = values[std::size_t{c} * rows + r];
            Outcome o;
            o.kind = v.kind;
            o.number = v.number;
            o.text = std::move(v.text);
            column.append(steal(value_object(o, settings_.code_page)));
        }
        table.append(std::move(column));
    }
    return table;
}

// A copy, so that a caller who changes the dict does not change the sheet's record.
py::dict SheetObject::settings() const { return settings_record_.attr("copy")(); }

std::string SheetObject::repr() const {
    const py::tuple size = extent();
    const auto columns = size[0].cast<std::uint16_t>();
    const auto rows = size[1].cast<std::uint16_t>();
    // Returns before the subtraction below, which needs at least one column. An extent of (3, 12)
    // gives column index 2 and so "A1..C12".
    if (columns == 0) return "<kalven.Sheet, empty>";
    return "<kalven.Sheet A1.." + cell_name(CellPosition{static_cast<std::uint16_t>(columns - 1), rows}) + ">";
}

}  // namespace kalven::python
