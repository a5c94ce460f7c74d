/*
 * Turns one Python value into a CellEntry and back. read_cell_value tries the common types first,
 * by direct type checks, and hands the rest to read_other_number, which goes through the abstract
 * number types and ends in read_int or read_real. The readers share one convention: false means
 * that a Python error is set, and errors made here go through fail, which puts the place in front
 * of the reason. A number is accepted only if converting it to a double loses nothing, infinities
 * and NaN aside.
 */
#include "cell_values.h"

#include <pybind11/pybind11.h>

#include <cmath>
#include <exception>

#include "code_page.h"
#include "python_values.h"

namespace kalven::python {
namespace {

namespace py = pybind11;

// The largest magnitude below which every integer is a double.
constexpr long long exact_integers = 1LL << 53;

// The longest int an error message shows.
constexpr Py_ssize_t shown_digits = 40;

// Returns false in every case, so that a reader can set the error and leave in one statement. The
// texts are passed as arguments, not as the format, so a percent sign in them does no harm.
bool fail(PyObject* type, const ValuePlace& where, const std::string& reason) {
    PyErr_Format(type, "%s: %s", where.name().c_str(), reason.c_str());
    return false;
}

// The int as a double when one holds it exactly.
bool read_int(PyObject* value, const ValuePlace& where, double& number) {
    int overflow = 0;
    // An int beyond long long sets overflow and no Python error; it goes on to the slower test
    // below.
    const long long small = PyLong_AsLongLongAndOverflow(value, &overflow);
    if (overflow == 0) {
        if (small == -1 && PyErr_Occurred()) return false;
        // The bounds themselves are left to the round trip below, which accepts 2**53 and larger
        // ints such as 2**60 that a double holds.
        if (small > -exact_integers && small < exact_integers) {
            number = static_cast<double>(small);
            return true;
        }
    }
    const double nearest = PyLong_AsDouble(value);
    // -1.0 is also a valid result, so the error indicator decides. An OverflowError, as for
    // 10**400, is cleared to make way for the message that names the place; other errors are
    // passed on.
    if (nearest == -1.0 && PyErr_Occurred()) {
        if (!PyErr_ExceptionMatches(PyExc_OverflowError)) return false;
        PyErr_Clear();
    } else {
        // The double is turned back into an int and compared as ints: 9007199254740993 (2**53 + 1)
        // comes back as 9007199254740992, so it is refused.
        PyObject* back = PyLong_FromDouble(nearest);
        if (back == nullptr) return false;
        const int same = PyObject_RichCompareBool(back, value, Py_EQ);
        Py_DECREF(back);
        if (same < 0) return false;
        if (same == 1) {
            number = nearest;
            return true;
        }
    }
    // The digits, when there are not too many to show.
    std::string shown = "the int";
    // Python may refuse to write out a very long int; the message then keeps the plain wording,
    // and the PyErr_Clear below drops that error. 10**400 is shown as an int of 401 digits.
    if (PyObject* digits = PyObject_Str(value); digits != nullptr) {
        Py_ssize_t size = 0;
        if (const char* text = PyUnicode_AsUTF8AndSize(digits, &size); text != nullptr) {
            shown =
                size <= shown_digits ? "the int " + std::string(text) : "an int of " + std::to_string(size) + " digits";
        }
        Py_DECREF(digits);
    }
    PyErr_Clear();
    return fail(PyExc_OverflowError, where, shown + " has no exact float value");
}

// The abstract number types, imported once (numbers is never unloaded).
struct NumberTypes {
    PyObject* integral = nullptr;
    PyObject* real = nullptr;
};

// The first call imports the module and later calls reuse its types, whose references are never
// released. Returns nullptr with a Python error set when the import fails. Needs the GIL, which
// also guards the filling of the table.
const NumberTypes* number_types() {
    static NumberTypes types;
    if (types.real == nullptr) {
        PyObject* numbers = PyImport_ImportModule("numbers");
        if (numbers == nullptr) return nullptr;
        types.integral = PyObject_GetAttrString(numbers, "Integral");
        types.real = PyObject_GetAttrString(numbers, "Real");
        Py_DECREF(numbers);
        if (types.integral == nullptr || types.real == nullptr) return nullptr;
    }
    return &types;
}

// Whether the value is NumPy's bool (no number type of its own), without
// importing NumPy: a program that has such a value has imported it.
bool is_numpy_bool(PyObject* value) {
    PyObject* modules = PySys_GetObject("modules");  // borrowed
    PyObject* numpy = modules != nullptr ? PyDict_GetItemString(modules, "numpy") : nullptr;
    if (numpy == nullptr) return false;
    PyObject* type = PyObject_GetAttrString(numpy, "bool_");
    if (type == nullptr) {
        PyErr_Clear();
        return false;
    }
    const bool is = reinterpret_cast<PyObject*>(Py_TYPE(value)) == type;
    Py_DECREF(type);
    return is;
}

// A numbers.Real that is no float: its float, when that holds it exactly
// (an infinity or a NaN is taken as it is: the engine's ERR).
bool read_real(PyObject* value, const ValuePlace& where, double& number) {
    PyObject* as_float = PyNumber_Float(value);
    if (as_float == nullptr) return false;
    number = PyFloat_AS_DOUBLE(as_float);
    int same = 1;
    // A NaN is unequal even to itself, so the comparison would refuse it; same starts at 1 to let
    // it pass. Among finite values, Fraction(1, 2) equals 0.5 and is taken, while Fraction(1, 3)
    // differs from its nearest double.
    if (std::isfinite(number)) same = PyObject_RichCompareBool(as_float, value, Py_EQ);
    Py_DECREF(as_float);
    if (same < 0) return false;
    if (same == 1) return true;
    std::string shown = std::string("the ") + Py_TYPE(value)->tp_name;
    if (PyObject* text = PyObject_Str(value); text != nullptr) {
        Py_ssize_t size = 0;
        // A text of more than 40 bytes is left out whole, and the message then names the type
        // alone.
        if (const char* t = PyUnicode_AsUTF8AndSize(text, &size); t != nullptr && size <= shown_digits) {
            shown += " " + std::string(t, static_cast<std::size_t>(size));
        }
        Py_DECREF(text);
    }
    PyErr_Clear();
    return fail(PyExc_ValueError, where, shown + " has no exact float value");
}

// Any other number: a numbers.Integral as its int, a numbers.Real (NumPy's
// floats and ints among them, and fractions) as read_real reads it, NumPy's
// bool as 0 or 1. Sets `is_number` false for any other value.
bool read_other_number(PyObject* value, const ValuePlace& where, double& number, bool& is_number) {
    is_number = true;
    const NumberTypes* types = number_types();
    if (types == nullptr) return false;
    // Integral is asked first because every Integral is also a Real: the value then gets
    // read_int's exact test and its OverflowError.
    const int integral = PyObject_IsInstance(value, types->integral);
    if (integral < 0) return false;
    if (integral == 1) {
        PyObject* as_int = PyNumber_Index(value);
        if (as_int == nullptr) return false;
        const bool read = read_int(as_int, where, number);
        Py_DECREF(as_int);
        return read;
    }
    const int real = PyObject_IsInstance(value, types->real);
    if (real < 0) return false;
    if (real == 1) return read_real(value, where, number);
    if (is_numpy_bool(value)) {
        const int truth = PyObject_IsTrue(value);
        if (truth < 0) return false;
        number = truth;
        return true;
    }
    // No number is not an error here: the call still returns true, with no Python error set, and
    // the caller words the TypeError.
    is_number = false;
    return true;
}

// Writes text only on success. The C++ exceptions caught here become Python errors, so that the
// caller has just the one way of failing to handle.
bool read_str(PyObject* value, std::uint16_t page, const ValuePlace& where, std::string& text) {
    FormulaBytes bytes;
    UnwritableCharacter failure;
    try {
        if (!encode_formula(value, page, bytes, failure)) return fail(PyExc_ValueError, where, failure.reason);
    } catch (py::error_already_set& e) {
        e.restore();
        return false;
    } catch (const std::exception& e) {
        PyErr_SetString(PyExc_RuntimeError, e.what());
        return false;
    }
    // CellEntry::fill hands the text over as a C string without a length, so a NUL would end it
    // early: a, NUL, b would be read as a alone.
    if (bytes.view().find('\0') != std::string_view::npos) {
        return fail(PyExc_ValueError, where, "a string holds no NUL character");
    }
    text.assign(bytes.view());
    return true;
}

}  // namespace

// The record number is shown as it is stored, with nothing added.
std::string ValuePlace::name() const {
    if (record == no_record) return "cell " + cell_name(cell);
    return "column " + column_name(cell.column) + ", record " + std::to_string(record);
}

// Relies on row 1 being written as a single digit: column 255 gives IV1, and without its last
// character IV.
std::string column_name(std::uint16_t column) {
    std::string name = cell_name(CellPosition{column, 1});
    name.pop_back();
    return name;
}

// An entry can be reused from cell to cell: the text is cleared first, but number keeps its old
// value for kinds that are not numbers, so kind has to be looked at before it. After a false
// return kind may already be set, and the entry should not be used.
bool read_cell_value(PyObject* value, std::uint16_t page, const ValuePlace& where, CellEntry& entry) {
    entry.text.clear();
    if (PyFloat_Check(value)) {
        entry.kind = KALVEN_CELL_NUMBER;
        entry.number = PyFloat_AS_DOUBLE(value);
        return true;
    }
    // Python's bool is a subclass of int, so True is read here as 1.
    if (PyLong_Check(value)) {
        entry.kind = KALVEN_CELL_NUMBER;
        return read_int(value, where, entry.number);
    }
    if (PyUnicode_Check(value)) {
        entry.kind = KALVEN_CELL_STRING;
        return read_str(value, page, where, entry.text);
    }
    if (value == Py_None) {
        entry.kind = KALVEN_CELL_EMPTY;
        return true;
    }
    // NA and ERR are compared by identity, so only these very objects count, not values that equal
    // them.
    if (value == na_object()) {
        entry.kind = KALVEN_CELL_NA;
        return true;
    }
    if (value == err_object()) {
        entry.kind = KALVEN_CELL_ERR;
        return true;
    }
    bool is_number = false;
    if (!read_other_number(value, where, entry.number, is_number)) return false;
    if (is_number) {
        entry.kind = KALVEN_CELL_NUMBER;
        return true;
    }
    return fail(PyExc_TypeError, where,
                std::string("a cell holds a float, int, str, kalven.NA, kalven.ERR or None (or a numbers.Real that a "
                            "float holds exactly), not ") +
                    Py_TYPE(value)->tp_name);
}

PyObject* cell_value_object(const CellEntry& entry, std::uint16_t page) {
    switch (entry.kind) {
        case KALVEN_CELL_NUMBER:
            return PyFloat_FromDouble(entry.number);
        case KALVEN_CELL_STRING:
            // Callers expect nullptr with a Python error set, so an exception from the decoding is
            // not let through but becomes a RuntimeError.
            try {
                return decode_text(entry.text, page);
            } catch (const std::exception& e) {
                PyErr_SetString(PyExc_RuntimeError, e.what());
                return nullptr;
            }
        case KALVEN_CELL_NA:
            return Py_NewRef(na_object());
        case KALVEN_CELL_ERR:
            return Py_NewRef(err_object());
        case KALVEN_CELL_EMPTY:
            break;
    }
    // An empty cell leaves the switch and gives None, with a reference of its own like the other
    // results.
    return Py_NewRef(Py_None);
}

}  // namespace kalven::python
