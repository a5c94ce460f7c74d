// module.cpp - kalven._kalven, the extension module of the package kalven:
// the Engine class and the function list, over the C++ wrapper kalven.hpp.
// kalven/__init__.py gives them their public names.
#include <pybind11/pybind11.h>

#include <exception>
#include <string>

#include "c_interface_timing.h"
#include "code_page.h"
#include "engine_object.h"
#include "formula_object.h"
#include "kalven/kalven.hpp"
#include "messages.h"
#include "python_values.h"
#include "sheet_object.h"

namespace py = pybind11;
using kalven::python::EngineObject;
using kalven::python::EngineOptions;
using kalven::python::FormulaObject;
using kalven::python::SheetObject;

namespace {

// The C++ object of a Python Engine or Formula, or nullptr while it has
// none (before __init__ has made it).
template <typename Object>
Object* object_of(PyObject* self) {
    // Reads pybind11's own layout of a Python instance. The holder flag is tested because the
    // collector may visit an object whose __init__ has not finished or has failed, and its holder
    // is then not there to be read.
    auto* instance = reinterpret_cast<py::detail::instance*>(self);
    const py::detail::value_and_holder v = instance->get_value_and_holder();
    return v.holder_constructed() ? v.template holder<std::unique_ptr<Object>>().get() : nullptr;
}

// The signature written in this text repeats the keyword arguments of py::init in the module body,
// names and None defaults alike. Python shows the text as it stands, so a setting that is added or
// renamed must be changed in both places.
constexpr const char* engine_doc = R"(One engine instance.

Engine(*, profile=None, functions=None, seed=None, decimal=None,
       list_separator=None, thousands=None, code_page=None, sort_order=None,
       cells=None)

Without arguments the settings are the built-in defaults, whatever the
user's profile holds: decimal ".", list_separator ",", thousands ",",
code_page 1004, sort_order "NumbersLast", functions "faithful".
profile="user" takes the settings of the user's profile, as the library read
it when it was loaded (KALVEN_PROFILE, else ~/.config/kalven/profile.ini);
any other profile names an INI file to read them from (OSError, such as
FileNotFoundError, when it is not a regular file that can be read; a file
named user is Path("user")). Each other keyword then sets one:
decimal, list_separator and thousands one character each, code_page 1004,
850 or 437, sort_order "NumbersLast", "NumbersFirst" or "ASCII", functions
"faithful" (the @functions the engine always computed; the others yield NA)
or "complete" (every @function computed).

seed (an int from 0 to 2**32 - 1) is the state the engine's @RAND sequence
starts from, for reproducible runs (0x1E32321E gives the first value of the
original engine); without it every engine starts from the state the library
took from the clock when it was loaded, so two engines draw the same
numbers. calc_many runs the formulas that call @RAND on this engine, in
order, so its sequence goes on whatever the threads.

cells are the values that cell and range references read (without them
every reference is kalven.NA): a mapping of A1-style names to values,
{"A1": 5, "b2": "text", "$C$3": kalven.NA}, copied when the engine is made,
or a callable cells(column, row) -> value (column 0 is A, rows from 1),
called as the formula reads each cell. A value is a float or an int (which
a float must hold exactly), a str, kalven.NA, kalven.ERR, or None for an
empty cell; a range is read by columns, each from the top, its empty cells
skipped.

Formulas are str (or bytes, taken as the engine's code page). The GIL is
released while the engine runs (and taken only to call a cells callable);
one Engine may be used from several threads. An Engine pickles as its
settings and its cells (a callable must pickle itself) and is closed by
close(), at the end of a with block, or when it is collected.)";

// The texts of text, bytecode and Formula.evaluate refer to this one for what they raise, so a
// change to the errors described here changes what those promise too.
constexpr const char* calc_doc = R"(The formula's value: a float for a number, a str for a string, kalven.NA
or kalven.ERR. cells, when given, are read instead of the engine's for this
call (a mapping or a callable, as Engine takes them). Raises
kalven.CompileError when the text does not compile, kalven.EngineError when
the engine fails otherwise, and what a cells callable raises, itself; a
value it gives that is no cell value raises TypeError (OverflowError for an
int that no float holds, ValueError for a str the code page cannot hold).
A cells callable must not call this engine (RuntimeError).)";

constexpr const char* text_doc = R"(The formula's result text, exactly as the engine writes it ("2.5", "NA",
a string's text). Raises as calc does.)";

constexpr const char* bytecode_doc = R"(The formula's bytecode, as kalven --bytecode shows it, ending with the
end code 0x03. Raises as calc does.)";

// A successful check gives None; the absence of an exception is the whole answer.
constexpr const char* check_doc = R"(Compiles the formula without evaluating it; raises kalven.CompileError
(with .offset and .reason) when it does not compile.)";

// The plain list mixes values and exception objects, each at its formula's own position: a formula
// that does not compile between two good ones gives [value, CompileError object, value]. Callers
// have to test the type of an element before they compute with it. threads may be passed by
// position, but cells and as_frame are keyword-only in the binding below.
constexpr const char* calc_many_doc = R"(The values of every formula of an iterable, in order, as calc gives them;
a formula that fails gives its kalven.CompileError (or kalven.EngineError)
object in its place, and so does the exception a cells callable raised for
it (KeyboardInterrupt and other exceptions that are no Exception stop the
batch and are raised, and so does the RuntimeError of a callable that calls
this engine). A str or bytes is one formula, not formulas: TypeError.

threads native threads share the work, each with an engine instance of its
own with this engine's settings and function mode, all reading the same
cells: a mapping without the GIL, a callable with it. The formulas that call
@RAND run on this engine's own instance, in order, so that the values do not
depend on threads and the engine's sequence goes on. The formulas are taken
in blocks of some milliseconds each: Ctrl-C raises KeyboardInterrupt between
two blocks, and only one block's texts are held converted.

as_frame=True gives a pandas DataFrame instead of the list, a row per
formula (its index the formulas' own when they are a pandas Series):
value (float64, NaN for all but numbers), kind (a category: number, string,
na, err, compile_error, engine_error, cells_error), text (the engine's
result text, None for a failure), error (the exception object or None),
code (Int64: 19 for a compile error, an engine error's code), offset (Int64:
a compile error's offset) and reason (str: a compile error's reason, an
engine error's text, what a cells callable raised).)";

// For example, +A1 compiled at B7 is kept as one column to the left and six rows up. Evaluated at
// C9 it therefore reads B3, not A1. With the default compile cell A1 the distance is zero, and the
// formula reads the very cell it is evaluated at.
constexpr const char* compile_doc = R"(The formula compiled once, a kalven.Formula, for the compile cell `at`: A1
unless given, an A1-style name such as "B7" or a (column, row) tuple
(column 0 is A, rows from 1). A reference written without "$" is kept as
its distance from that cell. Raises kalven.CompileError as check does.)";

// What never changes is the compiled formula. The engine behind it is shared: closing that engine
// makes evaluate and evaluate_rows raise for every Formula it compiled, and formulas that call
// @RAND draw from the engine's one sequence.
constexpr const char* formula_doc = R"(A formula compiled once (Engine.compile): run at any cell with evaluate(at=),
as a spreadsheet fills a formula down or across, and once for every record
of a table with evaluate_rows, without being compiled again.

It runs on the engine that compiled it, with that engine's settings,
function mode and cells. It never changes: one Formula may be used from
several threads at once. It pickles as its engine (the engine's settings
and cells), its text and its compile cell, and is compiled again from them.)";

// Column and row move separately. +$A1+B$2 compiled at A1 and evaluated at C5 moves by two columns
// and four rows: $A1 keeps its column and reads A5, while B$2 keeps its row and reads D2.
constexpr const char* evaluate_doc = R"(The value with the current cell at `at` (the compile cell unless given: a
name such as "B7" or a (column, row) tuple): a reference written without
"$" moves with the cell and one with "$" stays, so +A1*2 compiled at A1 and
evaluated at A5 is +A5*2. cells, when given, are read instead of the
engine's (a mapping or a callable, as Engine takes them). Gives and raises
what Engine.calc gives and raises for the moved text.)";

// With A = [1, 2], B = [3, 4] and C = [10, 20], the formula +A1*B1+C1 gives numbers [13, 28] and
// kinds [1, 1]. A reference to A2 in the same formula is not the next record: it lies outside the
// formula's row, so it is read from the cells. Because numbers holds 0 for strings, NA and ERR as
// well, kinds has to be consulted to tell a real zero from them.
constexpr const char* evaluate_rows_doc = R"(The formula once for every record of a table: columns maps column letters
("A", "b", "IV") to one-dimensional NumPy arrays of equal length (or what
numpy.asarray makes one of), record k being element k of each. Each record
stands in the formula's own row (its compile cell's: row 1 for
Engine.compile(text)): a reference to that row in a given column, relative
or absolute, reads the record's element; any other cell is read from the
cells (the engine's or those given), and is empty without them. So
+A1*B1+C1 multiplies each record's A by its B and adds its C.

Elements: a float64 array is read where it lies when its elements follow
one another (else copied), float32 and float16 as they are; NaN and the
infinities are ERR. An integer or bool array gives its numbers, each of
which a float must hold exactly (OverflowError). An object array holds cell
values, as cells take them (float, int, str, kalven.NA, kalven.ERR, None for
an empty cell), and an array of str strings. A masked element of a
numpy.ma.MaskedArray is an empty cell. No columns is no records.

Returns kalven.Rows(numbers, kinds): a float64 array of the values (0 where
the value is no number) and a uint8 array of their kinds (kalven.Kind:
NUMBER 1, STRING 2, NA 3, ERR 4). A string result is its kind only, unless
texts=True: then rows.texts is an object array of the strings, None for
every record whose value is no string.

The GIL is released while the records run, and threads native threads
share them, each on an instance with this engine's settings and function
mode (fewer on a small table); a formula that calls @RAND runs its records
in order on the engine's own instance, so its numbers go on from the
engine's sequence. Ctrl-C raises KeyboardInterrupt within some
milliseconds; what a cells callable raises stops the call and is raised.)";

// Gathers the constructor keywords into one record, for Engine and for the sheet class. All nine
// parameters have the same type, so the compiler does not notice two swapped arguments; callers
// must keep exactly this order. Nothing is checked or converted here, and None goes through as
// None.
EngineOptions engine_options(py::object profile, py::object functions, py::object seed, py::object decimal,
                             py::object list_separator, py::object thousands, py::object code_page,
                             py::object sort_order, py::object cells) {
    EngineOptions o;
    o.profile = std::move(profile);
    o.functions = std::move(functions);
    o.seed = std::move(seed);
    o.decimal = std::move(decimal);
    o.list_separator = std::move(list_separator);
    o.thousands = std::move(thousands);
    o.code_page = std::move(code_page);
    o.sort_order = std::move(sort_order);
    o.cells = std::move(cells);
    return o;
}

// An Engine takes part in the garbage collector's search for cycles: its
// cells callable may hold the engine (a closure that calls it); so does a
// Formula, which holds its engine.
template <typename Object>
void collect_cycles(PyHeapTypeObject* heap_type) {
    PyTypeObject* type = &heap_type->ht_type;
    // The flag and both slots belong together: once the type is marked as collected, the collector
    // calls tp_traverse on its instances. pybind11 runs this setup while it is still building the
    // type, before the type is made ready, which is when the flag can still be set.
    type->tp_flags |= Py_TPFLAGS_HAVE_GC;
    type->tp_traverse = [](PyObject* self, visitproc visit, void* arg) {
        // An instance of a heap type owns a reference to its type, so the type is reported along
        // with the object's own references. Py_VISIT returns from this function at once when the
        // visitor gives a nonzero result.
        Py_VISIT(Py_TYPE(self));
        const auto* object = static_cast<const Object*>(object_of<Object>(self));
        // An object without its C++ part holds nothing more to report, and 0 lets the collector
        // carry on.
        return object != nullptr ? object->traverse(visit, arg) : 0;
    };
    // Breaks a cycle by dropping the reference that closes it: an Engine lets go of its cells, a
    // Formula of its engine. The C++ object itself lives on until the Python object is freed, so
    // its methods must cope with the cleared state; a Formula then raises EngineError instead of
    // running.
    type->tp_clear = [](PyObject* self) {
        if (auto* object = object_of<Object>(self)) object->clear();
        return 0;
    };
}

py::list function_list() {
    py::list list;
    for (const kalven::Function& f : kalven::functions()) {
        // Pointer and length are passed together, so the texts need not end in a NUL. Every call
        // builds a new list, which the caller may change freely.
        list.append(py::make_tuple(py::str(f.name.data(), f.name.size()),
                                   py::str(f.signature.data(), f.signature.size()),
                                   py::str(f.description.data(), f.description.size())));
    }
    return list;
}

}  // namespace

// Runs when the module is imported, and a Python error thrown in it makes the import fail. The
// message handler and the exception translator are in place before the classes, whose methods
// depend on both once Python can call them.
PYBIND11_MODULE(_kalven, m) {
    m.doc() = "The KALVEN spreadsheet-formula engine; use the package kalven.";
    kalven::python::install_message_handler();  // before any other call: the load's reports come to it
    kalven::python::load_python_values();
    // Turns a C++ EngineError that leaves a bound function into the Python exception. Any other
    // exception passes through the rethrow uncaught, and pybind11 then offers it to the next
    // translator.
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const kalven::EngineError& e) {
            try {
                // This call reports by throwing error_already_set, but a translator has to return
                // with the Python error set. The exception is therefore caught here and put back
                // as the interpreter's current error; let out, it would be taken for one that this
                // translator does not handle.
                kalven::python::raise_engine_error(e.code(), e.text());
            } catch (py::error_already_set& raised) {
                raised.restore();
            }
        }
    });

    // (Declared first, so that Engine.compile's signature names it.)
    py::class_<FormulaObject> formula(m, "Formula", formula_doc, py::custom_type_setup(collect_cycles<FormulaObject>));
    // Neither this class nor Formula names a holder, so pybind11 keeps their objects in
    // std::unique_ptr. object_of reads exactly that holder type, and giving a class another one
    // means changing object_of as well.
    py::class_<EngineObject> engine(m, "Engine", engine_doc, py::custom_type_setup(collect_cycles<EngineObject>));
    engine
        .def(py::init([](py::object profile, py::object functions, py::object seed, py::object decimal,
                         py::object list_separator, py::object thousands, py::object code_page, py::object sort_order,
                         py::object cells) {
                 // The py::arg names below are bound to the lambda's parameters by position, so
                 // the lambda, the names and engine_options must list the settings in one order.
                 // The finished object is returned by value and pybind11 moves it into the Python
                 // instance.
                 return EngineObject(engine_options(profile, functions, seed, decimal, list_separator, thousands,
                                                    code_page, sort_order, cells));
             }),
             py::kw_only(), py::arg("profile") = py::none(), py::arg("functions") = py::none(),
             py::arg("seed") = py::none(), py::arg("decimal") = py::none(), py::arg("list_separator") = py::none(),
             py::arg("thousands") = py::none(), py::arg("code_page") = py::none(), py::arg("sort_order") = py::none(),
             py::arg("cells") = py::none())
        .def("calc", &EngineObject::calc, py::arg("formula"), py::kw_only(), py::arg("cells") = py::none(), calc_doc)
        .def("text", &EngineObject::text, py::arg("formula"), py::kw_only(), py::arg("cells") = py::none(), text_doc)
        .def("bytecode", &EngineObject::bytecode, py::arg("formula"), bytecode_doc)
        .def("check", &EngineObject::check, py::arg("formula"), check_doc)
        .def(
            "compile",
            [](py::object self, py::object formula, py::handle at) {
                // Columns count from 0 and rows from 1, so {0, 1} is A1. The name "B7" and the
                // tuple (1, 7) both become {1, 7}.
                const kalven::CellPosition cell =
                    at.is_none() ? kalven::CellPosition{0, 1} : kalven::python::cell_argument(at, "at");
                // self is passed on as a Python object, not as an EngineObject reference: the
                // Formula owns a reference to it and so keeps the engine alive after the caller
                // has dropped it.
                return FormulaObject(std::move(self), std::move(formula), cell);
            },
            py::arg("formula"), py::kw_only(), py::arg("at") = py::none(), compile_doc)
        .def(
            "compile_at",
            [](py::object self, py::object formula, py::handle at) {
                // Here the cell is required and may be given by position. None is no default as it
                // is in compile: cell_argument raises TypeError for it.
                return FormulaObject(std::move(self), std::move(formula), kalven::python::cell_argument(at, "at"));
            },
            py::arg("formula"), py::arg("at"), "Engine.compile(formula, at=at).")
        .def("calc_many", &EngineObject::calc_many, py::arg("formulas"), py::arg("threads") = 1, py::kw_only(),
             py::arg("cells") = py::none(), py::arg("as_frame") = false, calc_many_doc)
        .def_property_readonly("settings", &EngineObject::settings,
                               "The settings record: a dict that Engine(**settings) takes back.")
        .def_property_readonly("cells", &EngineObject::cells,
                               "The engine's cells: a new dict of the mapping's cells by their names "
                               "({'A1': 5.0}), the callable, or None.")
        .def("close", &EngineObject::close, "Releases the engine instance; every later call raises kalven.EngineError.")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](EngineObject& self, py::args) { self.close(); })
        .def("__repr__", &EngineObject::repr)
        .def(py::pickle(
            [](const EngineObject& self) { return self.state(); },
            [](const py::dict& settings) { return EngineObject(kalven::python::options_from_settings(settings)); }));
    // Pickle stores a class by its module and name and imports it from there again. With this the
    // stored name is kalven.Engine, so the package has to export Engine under that name; without
    // it, pickles would be tied to the extension module kalven._kalven.
    engine.attr("__module__") = "kalven";

    formula.def_property_readonly("text", &FormulaObject::text, "The formula's text, as it was given.")
        .def_property_readonly(
            "at", [](const FormulaObject& self) { return kalven::cell_name(self.cell()); },
            "The compile cell's name (\"A1\" unless compiled for another).")
        .def_property_readonly("engine", &FormulaObject::engine, "The Engine that compiled it and runs it.")
        .def_property_readonly("references", &FormulaObject::references,
                               "The cells and ranges it reads, resolved at its compile cell: kalven.Reference "
                               "tuples, each distinct one once, in the order the formula first names them.")
        .def_property_readonly("calls_random", &FormulaObject::calls_random,
                               "Whether it calls @RAND (its records then run in order on one instance).")
        .def("bytecode", &FormulaObject::bytecode, "Its bytecode, as Engine.bytecode gives it for the text.")
        .def("evaluate", &FormulaObject::evaluate, py::kw_only(), py::arg("cells") = py::none(),
             py::arg("at") = py::none(), evaluate_doc)
        .def("evaluate_rows", &FormulaObject::evaluate_rows, py::arg("columns"), py::arg("threads") = 1, py::kw_only(),
             py::arg("cells") = py::none(), py::arg("texts") = false, evaluate_rows_doc)
        .def("__repr__", &FormulaObject::repr)
        .def(py::pickle([](const FormulaObject& self) { return self.state(); },
                        [](const py::tuple& state) {
                            // The size is tested before the elements are indexed, since a state
                            // handed to unpickling can be any tuple.
                            if (state.size() != 3) throw py::value_error("a Formula's state is (engine, text, at)");
                            // Goes through the same constructor as compile, so the text is
                            // compiled again on the restored engine. A state of (engine, "+A1*2",
                            // "B7") gives a formula with the compile cell {1, 7}, and a cell name
                            // off the sheet raises ValueError as it does elsewhere.
                            return FormulaObject(state[0], state[1], kalven::python::cell_argument(state[2], "at"));
                        }));
    formula.attr("__module__") = "kalven";

    // The sheet's calls; kalven.Sheet (kalven/_sheets.py) is this class
    // with the parts written in Python.
    py::class_<SheetObject>(m, "_Sheet", "A sheet's cells, recalculated in dependency order; use kalven.Sheet.")
        .def(py::init([](py::object profile, py::object functions, py::object decimal, py::object list_separator,
                         py::object thousands, py::object code_page, py::object sort_order) {
                 // The two None values stand in for seed and cells, which this constructor does
                 // not offer; they are the third and the last argument of engine_options, and
                 // leaving one in another place would shift the settings after it. The sheet is
                 // made on the heap and handed over in its holder, so SheetObject need be neither
                 // copied nor moved.
                 return std::make_unique<SheetObject>(engine_options(profile, functions, py::none(), decimal,
                                                                     list_separator, thousands, code_page, sort_order,
                                                                     py::none()));
             }),
             py::kw_only(), py::arg("profile") = py::none(), py::arg("functions") = py::none(),
             py::arg("decimal") = py::none(), py::arg("list_separator") = py::none(), py::arg("thousands") = py::none(),
             py::arg("code_page") = py::none(), py::arg("sort_order") = py::none())
        .def("__setitem__", &SheetObject::set, py::arg("cell"), py::arg("value"))
        .def("__getitem__", &SheetObject::get, py::arg("cell"))
        .def("__delitem__", &SheetObject::clear, py::arg("cell"))
        .def("clear", &SheetObject::clear, py::arg("cell"), "Empties the cell.")
        .def("enter", &SheetObject::enter, py::arg("cell"), py::arg("text"),
             "Enters the text as a user types it; a formula that does not compile gives its kalven.CompileError "
             "(the cell holds the formula, ERR), else None.")
        .def("set_formula", &SheetObject::set_formula, py::arg("cell"), py::arg("text"),
             "Sets a formula whatever its first character; gives what enter gives.")
        .def("set_string", &SheetObject::set_string, py::arg("cell"), py::arg("text"),
             "Sets a string whatever it holds.")
        .def("formula", &SheetObject::formula, py::arg("cell"),
             "The cell's entry: a formula's text as entered, a number's shortest text, a string with a leading ' "
             "where it would be read as something else, \"\" for an empty cell.")
        .def("diagnosis", &SheetObject::diagnosis, py::arg("cell"),
             "Why the cell's formula does not compile, a kalven.CompileError, or None.")
        .def("begin", &SheetObject::begin, "Begins a batch of changes (see batch()).")
        .def("commit", &SheetObject::commit, "Ends a batch: the outermost commit recalculates.")
        .def("define_name", &SheetObject::define_name, py::arg("name"), py::arg("reference"),
             "Defines a range name (\"RATE\", \"B7\"; \"SALES\", \"A1..A12\"), or deletes it when reference is "
             "None; the formulas that write it are compiled again.")
        .def_property_readonly("cycles", &SheetObject::cycles, "The names of the cells on a cycle, in walk order.")
        .def_property_readonly("extent", &SheetObject::extent,
                               "(columns, rows): up to the last column and row that hold anything.")
        .def_property_readonly("settings", &SheetObject::settings,
                               "The settings record: a dict that Sheet(**settings) takes back.")
        .def("_read_csv", &SheetObject::read_csv, py::arg("text"))
        .def("_write_csv", &SheetObject::write_csv, py::arg("formulas"))
        .def("_columns", &SheetObject::columns)
        .def("__repr__", &SheetObject::repr);

    m.def("_functions", &function_list, "The function list: (name, signature, description) tuples.");
    m.def(
        "_encode",
        [](py::handle text, int page) {
            kalven::python::FormulaBytes bytes;
            kalven::python::UnwritableCharacter failure;
            // A false result means that the text has a character the page cannot hold, and failure
            // then carries the reason for the ValueError.
            if (!kalven::python::encode_formula(text.ptr(), static_cast<std::uint16_t>(page), bytes, failure)) {
                throw py::value_error(failure.reason);
            }
            // Copies the view into a new Python object before bytes goes out of scope. The size is
            // given, so a zero byte does not cut the result short.
            return py::bytes(bytes.view().data(), bytes.view().size());
        },
        py::arg("text"), py::arg("code_page"), "A text in the code page, as formulas are written (for tests).");
    m.def(
        "_decode",
        [](const py::bytes& text, int page) {
            // The view borrows the buffer of the Python bytes object, which the argument keeps
            // alive during the call.
            PyObject* s = kalven::python::decode_text(std::string_view(text), static_cast<std::uint16_t>(page));
            if (s == nullptr) throw py::error_already_set();
            // The new reference passes to the returned object without another increment; borrowing
            // it instead would leak one str per call.
            return py::reinterpret_steal<py::str>(s);
        },
        py::arg("text"), py::arg("code_page"), "Bytes of the code page as str, as results are read (for tests).");
    m.def("_time_c_interface", &kalven::python::time_c_interface, py::arg("formulas"), py::arg("rounds"),
          "Seconds that rounds passes of kalven_evaluate over the formulas (bytes) take (for bench/).");
    m.def("_time_c_rows", &kalven::python::time_c_rows, py::arg("formula"), py::arg("columns"), py::arg("rounds"),
          "Seconds that rounds calls of kalven_run_rows of the formula (bytes) over float64 columns bound to A, B, "
          "... take (for bench/).");
    m.attr("__version__") = KALVEN_VERSION;
}
