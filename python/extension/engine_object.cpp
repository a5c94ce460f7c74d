/*
 * Builds an engine instance from Python options and runs formulas on it. The constructor lays the
 * single options over what the profile gave and reads the cells last, once the code page is
 * settled. A call then fetches the instance through instance(), which refuses a closed engine or
 * one whose cells are being read, encodes the formula while holding the GIL, lets the library work
 * without it, and turns the Outcome into a Python object or an exception. The dict from state()
 * has only keys that options_from_settings accepts, so an engine can be rebuilt from it.
 */
#include "engine_object.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <utility>
#include <vector>

#include "batch.h"
#include "outcome.h"
#include "python_values.h"

namespace kalven::python {
namespace {

// The sort orders by the names the profile gives them ([KALVEN] SortOrder).
struct SortOrderName {
    std::uint16_t order;
    const char* name;
};
// Read in both directions, by sort_order_option and sort_order_name. An order missing here cannot
// be chosen, and would be shown as NumbersLast.
constexpr SortOrderName sort_order_names[] = {
    {KALVEN_SORT_NUMBERS_LAST, "NumbersLast"},
    {KALVEN_SORT_NUMBERS_FIRST, "NumbersFirst"},
    {KALVEN_SORT_ASCII, "ASCII"},
};

std::uint16_t code_page_option(const py::object& value) {
    // bool is a subclass of int in Python, so True has to be turned away separately.
    if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr())) {
        throw py::type_error("code_page is an int: 1004, 850 or 437");
    }
    const long page = PyLong_AsLong(value.ptr());
    // The range is checked before the cast: 66540 would otherwise wrap to 1004 and be accepted.
    if (page > 0 && page <= 0xFFFF && is_code_page(static_cast<std::uint16_t>(page))) {
        return static_cast<std::uint16_t>(page);
    }
    // An int too large for long gives -1 with an OverflowError pending, which must be cleared
    // before repr runs Python code for the ValueError.
    if (PyErr_Occurred()) PyErr_Clear();
    throw py::value_error("code_page is 1004, 850 or 437, not " + py::repr(value).cast<std::string>());
}

std::uint16_t sort_order_option(const py::object& value) {
    if (!PyUnicode_Check(value.ptr())) throw py::type_error("sort_order is a str: NumbersLast, NumbersFirst or ASCII");
    const std::string name = value.cast<std::string>();
    for (const SortOrderName& s : sort_order_names) {
        if (name == s.name) return s.order;
    }
    throw py::value_error("sort_order is NumbersLast, NumbersFirst or ASCII, not " +
                          py::repr(value).cast<std::string>());
}

// The function modes by their names.
struct FunctionModeName {
    FunctionMode mode;
    const char* name;
};
constexpr FunctionModeName function_mode_names[] = {
    {FunctionMode::faithful, "faithful"},
    {FunctionMode::complete, "complete"},
};

FunctionMode function_mode_option(const py::object& value) {
    if (!PyUnicode_Check(value.ptr())) throw py::type_error("functions is a str: \"faithful\" or \"complete\"");
    const std::string name = value.cast<std::string>();
    for (const FunctionModeName& f : function_mode_names) {
        if (name == f.name) return f.mode;
    }
    throw py::value_error("functions is \"faithful\" or \"complete\", not " + py::repr(value).cast<std::string>());
}

// The reverse of function_mode_option, over the same table; a mode that is not in the table is
// given as "faithful".
const char* function_mode_name(FunctionMode mode) {
    for (const FunctionModeName& f : function_mode_names) {
        if (f.mode == mode) return f.name;
    }
    return "faithful";
}

// The state of the @RAND generator that a seed gives.
std::uint32_t seed_option(const py::object& value) {
    if (!PyLong_Check(value.ptr()) || PyBool_Check(value.ptr())) {
        throw py::type_error(std::string("seed is an int from 0 to 2**32 - 1, not ") + Py_TYPE(value.ptr())->tp_name);
    }
    const unsigned long long state = PyLong_AsUnsignedLongLong(value.ptr());
    // A negative int, or one beyond 64 bits, leaves an OverflowError; 2**32 converts without one
    // and is caught by the comparison. Both end as the same ValueError.
    if (PyErr_Occurred() || state > 0xFFFFFFFFull) {
        PyErr_Clear();
        throw py::value_error("seed is an int from 0 to 2**32 - 1, not " + py::repr(value).cast<std::string>());
    }
    return static_cast<std::uint32_t>(state);
}

// The settings of an instance that no profile has touched (kalven.h gives
// each default).
constexpr Settings built_in_settings{'.', ',', ',', 1004, KALVEN_SORT_NUMBERS_LAST};

// Whether the profile argument asks for the settings the library read at
// load: the str "user" (a file of that name is written Path("user") or
// "./user").
bool is_user_profile(const py::object& profile) {
    return PyUnicode_Check(profile.ptr()) && PyUnicode_CompareWithASCIIString(profile.ptr(), "user") == 0;
}

const char* sort_order_name(std::uint16_t order) {
    for (const SortOrderName& s : sort_order_names) {
        if (s.order == order) return s.name;
    }
    return "NumbersLast";
}

// One character of the settings (decimal, list_separator, thousands) in the
// code page.
char character_option(const char* name, const py::object& value, std::uint16_t page) {
    if (!PyUnicode_Check(value.ptr())) {
        throw py::type_error(std::string(name) + " is a str of one character, not " + Py_TYPE(value.ptr())->tp_name);
    }
    if (PyUnicode_GET_LENGTH(value.ptr()) != 1 || PyUnicode_READ_CHAR(value.ptr(), 0) == 0) {
        throw py::value_error(std::string(name) + " is one character other than NUL, not " +
                              py::repr(value).cast<std::string>());
    }
    // The page is the one the engine is about to use, not necessarily the one it has now, so the
    // caller must settle code_page first.
    FormulaBytes bytes;
    UnwritableCharacter failure;
    if (!encode_formula(value.ptr(), page, bytes, failure))
        throw py::value_error(std::string(name) + ": " + failure.reason);
    // One character is one byte in these pages, so the first byte is the whole character.
    return bytes.view()[0];
}

// The path of a profile named by the caller, which must be a regular file:
// the engine alone would take the defaults for a mistyped name. Raises
// FileNotFoundError, IsADirectoryError, PermissionError or OSError.
std::string profile_path(const py::object& profile) {
    // fsencode takes a str, bytes or path object and raises TypeError for anything else.
    const py::object path = py::module_::import("os").attr("fsencode")(profile);
    std::string bytes = path.cast<std::string>();
    struct stat st {};
    const auto raise_os_error = [&](int number) {
        errno = number;
        // Python picks the OSError subclass from errno: ENOENT becomes FileNotFoundError and
        // EISDIR becomes IsADirectoryError. That is why a directory, for which stat succeeds, is
        // given an errno by hand.
        PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, profile.ptr());
        throw py::error_already_set();
    };
    if (stat(bytes.c_str(), &st) != 0) raise_os_error(errno);
    if (S_ISDIR(st.st_mode)) raise_os_error(EISDIR);
    if (!S_ISREG(st.st_mode)) {
        const std::string text = "the profile " + py::str(profile).cast<std::string>() + " is not a regular file";
        PyErr_SetString(PyExc_OSError, text.c_str());
        throw py::error_already_set();
    }
    if (access(bytes.c_str(), R_OK) != 0) raise_os_error(errno);
    return bytes;
}

// What the library takes as a national character, for messages.
constexpr const char* usable_characters =
    "a national character is a printable character of the code page other than a digit, a letter, a space, a "
    "quotation mark or one of + - * / ^ = < > & # % ! @ $ ( )";

// Whether the library takes `s` (on a scratch instance).
bool usable(const Settings& s) {
    // Declared before the scratch instance, so that the instance is both made and destroyed
    // without the GIL, and the GIL is back before an exception reaches the caller.
    py::gil_scoped_release released;
    Instance scratch;
    try {
        scratch.set_settings(s);
        return true;
    } catch (const EngineError& e) {
        // Only this code means that the settings were refused; any other error is a failure of its
        // own and goes on to the caller.
        if (e.code() != KALVEN_NOT_A_FORMULA) throw;
        return false;
    }
}

// Raises ValueError for settings the library refused: names the character
// it cannot use, or the decimal character that is the argument separator
// too.
[[noreturn]] void raise_unusable(const Settings& s) {
    // Decodes the byte in the page of the refused settings, so that the message shows the
    // character the caller wrote.
    const auto shown = [&](char c) {
        const py::object text = py::reinterpret_steal<py::object>(decode_text(std::string_view(&c, 1), s.code_page));
        if (!text) throw py::error_already_set();
        return py::repr(text).cast<std::string>();
    };
    struct Setting {
        const char* name;
        char Settings::*field;
    };
    constexpr Setting fields[] = {{"decimal", &Settings::decimal},
                                  {"list_separator", &Settings::list_separator},
                                  {"thousands", &Settings::thousands}};
    // Tries the three characters one at a time, so that the message can name the one at fault. If
    // each passes alone, the refusal is put down to decimal and list_separator being the same.
    for (const Setting& f : fields) {
        // The character alone among the built-in ones (the decimal and the
        // separator kept apart).
        Settings alone{'.', ',', ',', s.code_page, s.sort_order};
        const char c = s.*f.field;
        alone.*f.field = c;
        // The built-in partner can clash with the character under test, and that would look like a
        // refusal of the character itself. A decimal of ',' meets the built-in separator ',', so
        // the separator becomes ';'; a list_separator of '.' meets the built-in decimal, which
        // becomes ';'.
        if (alone.decimal == alone.list_separator) {
            if (f.field == &Settings::decimal)
                alone.list_separator = ';';
            else
                alone.decimal = c == ';' ? ',' : ';';
        }
        if (!usable(alone)) {
            throw py::value_error(std::string(f.name) + " " + shown(c) + " cannot be used: " + usable_characters);
        }
    }
    throw py::value_error("decimal and list_separator are both " + shown(s.decimal) +
                          ": they must differ (give list_separator=\";\" with decimal=\",\")");
}

// Runs make without the GIL and takes it back once the Outcome exists. The callback must therefore
// touch no Python object except through memory that stays put, such as the bytes of an immutable
// str.
template <typename Make>
Outcome run_released(Make make) {
    py::gil_scoped_release released;
    return make();
}

// Evaluates the formula with the cells installed for the call, in the
// instance's turn; raises what a cells callable raised.
Outcome evaluate_with_cells(const Instance& instance, std::string_view formula, const Cells& cells) {
    // The instance's address goes along as the owner. instance() hands the same pointer to
    // refuses_engine, and the two must match for a call from the callable to be recognised.
    return with_cells(instance, cells, &instance, [&] { return evaluate(instance.engine(), formula); });
}

// For calls that return a new reference, or nullptr with a Python error set; the error becomes a
// C++ exception.
py::object steal(PyObject* object) {
    if (object == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(object);
}

// The formula in the instance's code page; raises kalven.CompileError for a
// character it cannot hold.
void encode(py::handle formula, const Instance& instance, FormulaBytes& bytes) {
    // The result may view the formula object's own memory, so the caller must keep the formula
    // alive as long as it uses bytes, also while the GIL is released.
    UnwritableCharacter failure;
    if (!encode_formula(formula.ptr(), instance.code_page(), bytes, failure)) {
        raise_error(unwritable(failure), formula.ptr());
    }
}

}  // namespace

EngineObject::EngineObject(const EngineOptions& options) {
    {
        py::gil_scoped_release released;
        instance_ = std::make_shared<Instance>();
    }
    // Three cases: no profile sets the built-in values explicitly, "user" leaves the instance with
    // the settings it started with, and anything else is read as a file.
    if (options.profile.is_none()) {
        instance_->set_settings(built_in_settings);
    } else if (!is_user_profile(options.profile)) {
        const std::string path = profile_path(options.profile);
        py::gil_scoped_release released;
        instance_->read_profile(path);
    }
    if (!options.functions.is_none()) instance_->set_function_mode(function_mode_option(options.functions));
    if (!options.seed.is_none()) {
        // Kept as well as passed on, because settings() reports the seed from here.
        seed_ = seed_option(options.seed);
        instance_->seed_random(*seed_);
    }
    // Starts from what the profile left, so an option that is not given keeps the profile's value
    // when the whole struct is written back.
    Settings s = instance_->settings();
    // Must come before the three characters, which are encoded in s.code_page. With code_page=850,
    // a thousands character is looked up in page 850 even if the profile had 1004.
    if (!options.code_page.is_none()) s.code_page = code_page_option(options.code_page);
    if (!options.sort_order.is_none()) s.sort_order = sort_order_option(options.sort_order);
    if (!options.decimal.is_none()) s.decimal = character_option("decimal", options.decimal, s.code_page);
    if (!options.list_separator.is_none()) {
        s.list_separator = character_option("list_separator", options.list_separator, s.code_page);
    }
    if (!options.thousands.is_none()) s.thousands = character_option("thousands", options.thousands, s.code_page);
    // Set only when asked: a profile's reading stays as it is, also with
    // characters the settings call refuses.
    const bool asked = !options.code_page.is_none() || !options.sort_order.is_none() || !options.decimal.is_none() ||
                       !options.list_separator.is_none() || !options.thousands.is_none();
    if (asked) {
        try {
            instance_->set_settings(s);
        } catch (const EngineError& e) {
            // Only a refusal of the settings is explained to the caller as a ValueError; other
            // engine errors pass through unchanged.
            if (e.code() != KALVEN_NOT_A_FORMULA) throw;
            raise_unusable(s);
        }
    }
    // Comes last because a mapping's strings are converted to the code page as the table is built;
    // built earlier, the table could hold text in the wrong page.
    cells_ = Cells::from_argument(options.cells, instance_->code_page());
}

// Gives the caller a share of the instance, so a close() from another thread during the call does
// not destroy it under the running formula. Methods should keep this pointer for their whole
// length instead of using instance_ directly.
std::shared_ptr<Instance> EngineObject::instance() const {
    if (!instance_) raise_engine_error(KALVEN_NO_INSTANCE);
    // (Both: a refusal also fails the reading that the callable serves.)
    const bool refused = CellReading::refuses_engine(instance_.get());
    if (refused || instance_->held_by_this_thread()) {
        PyErr_SetString(PyExc_RuntimeError, "a cells callable cannot call the engine that is reading its cells");
        throw py::error_already_set();
    }
    return instance_;
}

// Cells given with a call replace the engine's own and are not merged with them: with {"A1": 1} on
// the call, a B2 set on the engine is not seen.
Cells EngineObject::call_cells(py::handle cells, const Instance& instance) const {
    if (cells.is_none()) return cells_;
    return Cells::from_argument(cells, instance.code_page());
}

// Holds no profile key: the rebuilt engine starts from the built-in settings, and the five written
// here then override them all. The cells key is left out when there are none.
py::dict EngineObject::state() const {
    py::dict state = settings();
    if (!cells_.none()) state["cells"] = cells_.argument();
    return state;
}

void EngineObject::close() {
    // Emptying the member while the GIL is held makes the engine closed for other threads at once.
    // A second close() moves an empty pointer and does nothing.
    std::shared_ptr<Instance> closed = std::move(instance_);
    py::gil_scoped_release released;
    // Reset by hand, because released is destroyed before closed and the instance would otherwise
    // go with the GIL held. If a call still holds its share, the instance lives until that call
    // ends.
    closed.reset();
}

py::dict EngineObject::settings() const {
    const std::shared_ptr<Instance> i = instance();
    Settings s{};
    FunctionMode mode = FunctionMode::faithful;
    {
        // Without the GIL: the instance may be delivering a message on
        // another thread, whose record waits for it.
        py::gil_scoped_release released;
        s = i->settings();
        mode = i->function_mode();
    }
    // A character of the settings is a byte in the instance's own page, so it is decoded with the
    // page read in the same struct.
    auto character = [&](char c) { return steal(decode_text(std::string_view(&c, 1), s.code_page)); };
    py::dict d;
    d["decimal"] = character(s.decimal);
    d["list_separator"] = character(s.list_separator);
    d["thousands"] = character(s.thousands);
    d["code_page"] = py::int_(s.code_page);
    d["sort_order"] = py::str(sort_order_name(s.sort_order));
    d["functions"] = py::str(function_mode_name(mode));
    // The seed the engine was made with, or None; it does not follow the generator as formulas
    // draw numbers.
    d["seed"] = seed_ ? py::object(py::int_(*seed_)) : py::object(py::none());
    return d;
}

std::string EngineObject::repr() const {
    // Checked first because settings() raises for a closed engine. It also raises inside a cells
    // callable that serves this engine, so taking the repr there fails the reading.
    if (!instance_) return "<kalven.Engine, closed>";
    std::string text = "kalven.Engine(";
    bool first = true;
    for (const auto& [key, value] : settings()) {
        if (!first) text += ", ";
        first = false;
        text += py::str(key).cast<std::string>() + "=" + py::repr(value).cast<std::string>();
    }
    return text + ")";
}

py::object EngineObject::calc(py::handle formula, py::handle cells) const {
    const std::shared_ptr<Instance> i = instance();
    FormulaBytes bytes;
    encode(formula, *i, bytes);
    // The Cells is a temporary that lives until the end of this statement, thus longer than the
    // reading made from it. It is a copy that holds its own references to the table or callable.
    const Outcome o = evaluate_with_cells(*i, bytes.view(), call_cells(cells, *i));
    if (o.status != Outcome::Status::value) raise_error(o, formula.ptr());
    return steal(value_object(o, i->code_page()));
}

// Evaluates as calc does, but returns the text of the result instead of its value.
py::object EngineObject::text(py::handle formula, py::handle cells) const {
    const std::shared_ptr<Instance> i = instance();
    FormulaBytes bytes;
    encode(formula, *i, bytes);
    const Outcome o = evaluate_with_cells(*i, bytes.view(), call_cells(cells, *i));
    if (o.status != Outcome::Status::value) raise_error(o, formula.ptr());
    return steal(decode_text(o.text, i->code_page()));
}

py::bytes EngineObject::bytecode(py::handle formula) const {
    const std::shared_ptr<Instance> i = instance();
    FormulaBytes bytes;
    encode(formula, *i, bytes);
    std::vector<std::uint8_t> code;
    // The namespace is spelled out because the method of the same name hides the free function
    // here; check and compile need it too.
    const Outcome o = run_released([&] { return python::bytecode(i->engine(), bytes.view(), code); });
    if (o.status != Outcome::Status::value) raise_error(o, formula.ptr());
    return py::bytes(reinterpret_cast<const char*>(code.data()), code.size());
}

void EngineObject::check(py::handle formula) const {
    const std::shared_ptr<Instance> i = instance();
    FormulaBytes bytes;
    encode(formula, *i, bytes);
    const Outcome o = run_released([&] { return python::check(i->engine(), bytes.view()); });
    // Status value here means only that the check passed; there is no result to return.
    if (o.status != Outcome::Status::value) raise_error(o, formula.ptr());
}

py::object EngineObject::calc_many(py::handle formulas, int threads, py::handle cells, bool as_frame) const {
    const std::shared_ptr<Instance> i = instance();
    // The cells are resolved once for the whole batch, so a mapping is converted one time however
    // many formulas there are. The formulas go on as they came, not yet encoded.
    return run_batch(i, formulas, threads, call_cells(cells, *i), as_frame);
}

Formula EngineObject::compile(py::handle formula, CellPosition cell) const {
    const std::shared_ptr<Instance> i = instance();
    FormulaBytes bytes;
    encode(formula, *i, bytes);
    Formula compiled;
    // The position is handed to the compiler along with the text. compiled is returned only on
    // success; otherwise raise_error leaves the method.
    const Outcome o = run_released([&] { return python::compile(i->engine(), bytes.view(), cell, compiled); });
    if (o.status != Outcome::Status::value) raise_error(o, formula.ptr());
    return compiled;
}

// Only sorts the values into their options, without checking them: a bad value is reported by the
// EngineObject constructor. A key that is absent leaves its option at the default, and an unknown
// one raises TypeError, so a new setting in settings() needs a branch here too.
EngineOptions options_from_settings(const py::dict& settings) {
    EngineOptions o;
    for (const auto& [key, value] : settings) {
        const std::string name = py::str(key).cast<std::string>();
        py::object v = py::reinterpret_borrow<py::object>(value);
        if (name == "profile") {
            o.profile = v;
        } else if (name == "decimal") {
            o.decimal = v;
        } else if (name == "list_separator") {
            o.list_separator = v;
        } else if (name == "thousands") {
            o.thousands = v;
        } else if (name == "code_page") {
            o.code_page = v;
        } else if (name == "sort_order") {
            o.sort_order = v;
        } else if (name == "functions") {
            o.functions = v;
        } else if (name == "seed") {
            o.seed = v;
        } else if (name == "cells") {
            o.cells = v;
        } else {
            throw py::type_error("an engine has no setting " + name);
        }
    }
    return o;
}

}  // namespace kalven::python
