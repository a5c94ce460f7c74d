// module.cpp - kalven._kalven, the extension module of the package kalven:
// the Engine class and the function list, over the C++ wrapper kalven.hpp.
// kalven/__init__.py gives them their public names.
#include <pybind11/pybind11.h>

#include <exception>
#include <string>

#include "c_interface_timing.h"
#include "code_page.h"
#include "engine_object.h"
#include "kalven/kalven.hpp"
#include "messages.h"
#include "python_values.h"

namespace py = pybind11;
using kalven::python::EngineObject;
using kalven::python::EngineOptions;

namespace {

// The EngineObject of a Python Engine, or nullptr while it has none (before
// __init__ has made it).
EngineObject* engine_of(PyObject* self) {
    auto* instance = reinterpret_cast<py::detail::instance*>(self);
    const py::detail::value_and_holder v = instance->get_value_and_holder();
    return v.holder_constructed() ? v.template holder<std::unique_ptr<EngineObject>>().get() : nullptr;
}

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

constexpr const char* check_doc = R"(Compiles the formula without evaluating it; raises kalven.CompileError
(with .offset and .reason) when it does not compile.)";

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
// cells callable may hold the engine (a closure that calls it).
void collect_cycles(PyHeapTypeObject* heap_type) {
    PyTypeObject* type = &heap_type->ht_type;
    type->tp_flags |= Py_TPFLAGS_HAVE_GC;
    type->tp_traverse = [](PyObject* self, visitproc visit, void* arg) {
        Py_VISIT(Py_TYPE(self));
        const auto* engine = static_cast<const EngineObject*>(engine_of(self));
        return engine != nullptr ? engine->traverse(visit, arg) : 0;
    };
    type->tp_clear = [](PyObject* self) {
        if (auto* engine = engine_of(self)) engine->clear();
        return 0;
    };
}

py::list function_list() {
    py::list list;
    for (const kalven::Function& f : kalven::functions()) {
        list.append(py::make_tuple(py::str(f.name.data(), f.name.size()),
                                   py::str(f.signature.data(), f.signature.size()),
                                   py::str(f.description.data(), f.description.size())));
    }
    return list;
}

}  // namespace

PYBIND11_MODULE(_kalven, m) {
    m.doc() = "The KALVEN spreadsheet-formula engine; use the package kalven.";
    kalven::python::install_message_handler();  // before any other call: the load's reports come to it
    kalven::python::load_python_values();
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            if (p) std::rethrow_exception(p);
        } catch (const kalven::EngineError& e) {
            try {
                kalven::python::raise_engine_error(e.code(), e.text());
            } catch (py::error_already_set& raised) {
                raised.restore();
            }
        }
    });

    py::class_<EngineObject> engine(m, "Engine", engine_doc, py::custom_type_setup(collect_cycles));
    engine
        .def(py::init([](py::object profile, py::object functions, py::object seed, py::object decimal,
                         py::object list_separator, py::object thousands, py::object code_page, py::object sort_order,
                         py::object cells) {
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
    engine.attr("__module__") = "kalven";

    m.def("_functions", &function_list, "The function list: (name, signature, description) tuples.");
    m.def(
        "_encode",
        [](py::handle text, int page) {
            kalven::python::FormulaBytes bytes;
            kalven::python::UnwritableCharacter failure;
            if (!kalven::python::encode_formula(text.ptr(), static_cast<std::uint16_t>(page), bytes, failure)) {
                throw py::value_error(failure.reason);
            }
            return py::bytes(bytes.view().data(), bytes.view().size());
        },
        py::arg("text"), py::arg("code_page"), "A text in the code page, as formulas are written (for tests).");
    m.def(
        "_decode",
        [](const py::bytes& text, int page) {
            PyObject* s = kalven::python::decode_text(std::string_view(text), static_cast<std::uint16_t>(page));
            if (s == nullptr) throw py::error_already_set();
            return py::reinterpret_steal<py::str>(s);
        },
        py::arg("text"), py::arg("code_page"), "Bytes of the code page as str, as results are read (for tests).");
    m.def("_time_c_interface", &kalven::python::time_c_interface, py::arg("formulas"), py::arg("rounds"),
          "Seconds that rounds passes of kalven_evaluate over the formulas (bytes) take (for bench/).");
    m.attr("__version__") = KALVEN_VERSION;
}
