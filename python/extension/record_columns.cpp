/*
 * Turns a Python mapping of column letters to arrays into a table of kalven_column entries, raw
 * pointers to numbers, kinds and texts. For each item the key becomes a column number, a mask is
 * split off and the array is brought to native byte order; a float64 array that in_place accepts
 * is used where it lies, other numbers are converted into a Storage, and objects are read one by
 * one. The Storage is kept beside the entry because the entry's pointers lead into it or into the
 * array it holds. All columns must have the same length.
 */
#include "record_columns.h"

#include <pybind11/numpy.h>

#include <cstring>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>

#include "cell_values.h"

namespace kalven::python {
namespace {

// Marks a record without text in text_starts; 0 would not do, being the offset of the first text.
constexpr std::size_t no_text = std::numeric_limits<std::size_t>::max();

[[noreturn]] void raise_at(PyObject* type, std::uint16_t column, std::size_t record, const std::string& reason) {
    PyErr_SetString(type, (ValuePlace(column, record).name() + ": " + reason).c_str());
    throw py::error_already_set();
}

// The column a key names: one or two letters of either case, A to IV.
std::uint16_t column_of(py::handle key) {
    // Checked before the cast, so that a key such as 0 or b"A" gets a message about column letters
    // and not a cast failure.
    if (!PyUnicode_Check(key.ptr())) {
        throw py::type_error(std::string("a column is named by its letters, a str such as \"A\", not ") +
                             Py_TYPE(key.ptr())->tp_name);
    }
    const std::string name = key.cast<std::string>();
    const auto letter = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a';
        return -1;
    };
    // Stays -1 for an empty name, a longer one or one with a character that is no letter, and the
    // range test below then rejects it. The size counts UTF-8 bytes, so a single accented letter
    // may arrive here as two, neither of them a letter.
    int column = -1;
    if (name.size() == 1) {
        column = letter(name[0]);
    } else if (name.size() == 2 && letter(name[0]) >= 0 && letter(name[1]) >= 0) {
        // The first letter counts from 1, as the 26 one-letter names come before: AA is 1 * 26 + 0
        // = 26 and IV is 9 * 26 + 21 = 255, the last column. IW gives 256 and is refused.
        column = (letter(name[0]) + 1) * 26 + letter(name[1]);
    }
    if (column < 0 || column > 255) {
        throw py::value_error("a column is named by one or two letters, A to IV, not " +
                              py::repr(key).cast<std::string>());
    }
    return static_cast<std::uint16_t>(column);
}

bool is_mapping(py::handle argument) {
    // A plain dict is settled without the import and the slower instance test, which can run
    // Python code and fail with -1.
    if (PyDict_Check(argument.ptr())) return true;
    const py::object mapping = py::module_::import("collections.abc").attr("Mapping");
    const int is = PyObject_IsInstance(argument.ptr(), mapping.ptr());
    if (is < 0) throw py::error_already_set();
    return is == 1;
}

// Whether a float64 holds the integer exactly: its nearest double, taken
// back, is the integer again (2**63 and 2**64 lie past the types).
template <typename T>
bool exact(T value, double d) {
    if constexpr (std::is_signed_v<T>) {
        // The range tests have to come before the cast back, which is undefined for a double
        // outside the type: the largest int64 rounds up to 2**63. Within range, 2**53 + 1 becomes
        // 2**53 as a double and so does not compare equal.
        return d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<std::int64_t>(d) == value;
    } else {
        return d < 18446744073709551616.0 && static_cast<std::uint64_t>(d) == value;
    }
}

// The elements of an array of T (read through memcpy: any stride and
// alignment) as numbers; a masked element is left 0 and not checked.
template <typename T>
void read_numbers(const char* data, py::ssize_t stride, std::size_t count, const std::uint8_t* mask,
                  std::uint16_t column, std::vector<double>& out) {
    out.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        // The skipped element may hold anything, even an int with no exact float; its 0 comes from
        // the resize of an empty vector.
        if (mask != nullptr && mask[k] != 0) continue;
        T value;
        std::memcpy(&value, data + static_cast<py::ssize_t>(k) * stride, sizeof value);
        const double d = static_cast<double>(value);
        // Only 64-bit integers need the test: the narrower ones and float32 fit a double exactly.
        if constexpr (std::is_integral_v<T> && sizeof(T) == 8) {
            if (!exact(value, d)) {
                raise_at(PyExc_OverflowError, column, k,
                         "the int " + std::to_string(value) + " has no exact float value");
            }
        }
        out[k] = d;
    }
}

// Converts an array of integers or of float32 to float64 numbers.
void convert_numbers(const py::array& array, std::size_t count, const std::uint8_t* mask, std::uint16_t column,
                     std::vector<double>& out) {
    const char* data = static_cast<const char*>(array.data());
    const py::ssize_t stride = count > 0 ? array.strides(0) : 0;
    const char kind = array.dtype().kind();
    const py::ssize_t size = array.dtype().itemsize();
    // A NumPy bool is one byte, 0 or 1, and so reads as an unsigned byte.
    if (kind == 'b' || (kind == 'u' && size == 1))
        return read_numbers<std::uint8_t>(data, stride, count, mask, column, out);
    if (kind == 'u' && size == 2) return read_numbers<std::uint16_t>(data, stride, count, mask, column, out);
    if (kind == 'u' && size == 4) return read_numbers<std::uint32_t>(data, stride, count, mask, column, out);
    if (kind == 'u' && size == 8) return read_numbers<std::uint64_t>(data, stride, count, mask, column, out);
    if (kind == 'i' && size == 1) return read_numbers<std::int8_t>(data, stride, count, mask, column, out);
    if (kind == 'i' && size == 2) return read_numbers<std::int16_t>(data, stride, count, mask, column, out);
    if (kind == 'i' && size == 4) return read_numbers<std::int32_t>(data, stride, count, mask, column, out);
    if (kind == 'i' && size == 8) return read_numbers<std::int64_t>(data, stride, count, mask, column, out);
    if (kind == 'f' && size == 4) return read_numbers<float>(data, stride, count, mask, column, out);
    // Reached by a float64 array that in_place turned down, for its stride or alignment; it is
    // copied into a dense vector.
    if (kind == 'f' && size == 8) return read_numbers<double>(data, stride, count, mask, column, out);
    throw py::type_error("column " + column_name(column) + ": no numbers of " +
                         py::str(array.dtype()).cast<std::string>());
}

// A float array of another size (float16, longdouble) as float64, each
// element exactly (NaN and the infinities as they are).
py::array float64_exactly(const py::module_& numpy, const py::array& array, const std::uint8_t* mask,
                          std::uint16_t column) {
    const py::array converted = array.attr("astype")(numpy.attr("float64"));
    // NaN does not equal itself, so isnan lets it through; an element that changed in the
    // conversion fails both tests.
    const py::array same = numpy.attr("logical_or")(numpy.attr("equal")(converted, array), numpy.attr("isnan")(array));
    const py::array wrong = numpy.attr("flatnonzero")(numpy.attr("logical_not")(same));
    // The indexes come in rising order, so the error names the first unmasked record that fails.
    for (const py::handle at : wrong) {
        const std::size_t k = at.cast<std::size_t>();
        if (mask != nullptr && mask[k] != 0) continue;
        raise_at(PyExc_ValueError, column, k,
                 "the " + py::str(array.dtype()).cast<std::string>() + " " +
                     py::str(array[py::int_(k)]).cast<std::string>() + " has no exact float value");
    }
    return converted;
}

// Whether the engine can read the array's own memory as a dense run of doubles. With at most one
// element the stride plays no part; a slice such as a[::2] has a stride of 16 and is copied
// instead.
bool in_place(const py::array& array, std::size_t count) {
    return array.dtype().kind() == 'f' && array.dtype().itemsize() == 8 &&
           (count <= 1 || array.strides(0) == static_cast<py::ssize_t>(sizeof(double))) &&
           reinterpret_cast<std::uintptr_t>(array.data()) % alignof(double) == 0;
}

}  // namespace

std::unique_ptr<RecordColumns> RecordColumns::from_mapping(py::handle mapping, std::uint16_t page) {
    if (!is_mapping(mapping)) {
        throw py::type_error(std::string("the columns are a mapping of column letters to arrays, not ") +
                             Py_TYPE(mapping.ptr())->tp_name);
    }
    auto table = std::make_unique<RecordColumns>();
    const py::module_ numpy = py::module_::import("numpy");
    const py::module_ masked = py::module_::import("numpy.ma");
    const py::object items = py::reinterpret_borrow<py::object>(mapping).attr("items")();
    bool first = true;
    std::string lengths;  // for the message on arrays of different lengths
    bool lengths_differ = false;
    for (const py::handle item : items) {
        const py::tuple pair = py::reinterpret_borrow<py::tuple>(item);
        const std::uint16_t column = column_of(pair[0]);
        // Keys that differ as Python objects can name the same column: "a" and "A" both give 0.
        for (const kalven_column& c : table->bound_) {
            if (c.column == column) throw py::value_error("column " + column_name(column) + " is given twice");
        }
        py::object value = pair[1];
        auto storage = std::make_unique<Storage>();

        // A masked array's mask: its masked elements are empty cells.
        std::vector<std::uint8_t> mask;
        if (masked.attr("isMaskedArray")(value).cast<bool>()) {
            // getmaskarray gives a full array even when nothing is masked, and as contiguous bytes
            // it can be indexed by record number.
            const py::array m = numpy.attr("ascontiguousarray")(masked.attr("getmaskarray")(value),
                                                                py::arg("dtype") = numpy.attr("uint8"));
            const auto* bits = static_cast<const std::uint8_t*>(m.data());
            mask.assign(bits, bits + m.size());
            value = value.attr("data");
        }
        py::array array = numpy.attr("asarray")(value);
        if (array.ndim() != 1) {
            throw py::value_error("column " + column_name(column) + ": an array of one dimension, not " +
                                  std::to_string(array.ndim()));
        }
        const std::size_t count = static_cast<std::size_t>(array.shape(0));
        if (first) table->count_ = count;
        // Stays set once it is: with lengths 3, 2, 3 the third column matches the first but is no
        // longer converted, as the call will fail anyway.
        if (count != table->count_) lengths_differ = true;
        lengths += (first ? "" : ", ") + column_name(column) + " " + std::to_string(count);
        first = false;
        if (lengths_differ) {
            // The entry without data keeps the column number known, so that a later duplicate key
            // is still found.
            table->bound_.push_back(kalven_column{column, nullptr, nullptr, nullptr});
            continue;  // the lengths are named once all are known
        }
        // A masked array of no records also ends up with a null mask here, which is harmless as
        // there is nothing to skip.
        const std::uint8_t* mask_bits = mask.empty() ? nullptr : mask.data();

        // The elements are later read as raw native values, so swapped bytes have to be put in
        // order first.
        if (!array.dtype().attr("isnative").cast<bool>()) {
            array = array.attr("astype")(array.dtype().attr("newbyteorder")("="));
        }
        const char kind = array.dtype().kind();
        // Fixed-width text becomes an array of str objects and takes the object path below, which
        // is why the kind is read again.
        if (kind == 'U') array = array.attr("astype")(py::str("O"));
        const char read_as = array.dtype().kind();
        const double* numbers = nullptr;
        if (read_as == 'f' || read_as == 'i' || read_as == 'u' || read_as == 'b') {
            const py::ssize_t size = array.dtype().itemsize();
            // Float sizes other than 4 and 8 become float64 here, so that convert_numbers has no
            // need to know them.
            if (read_as == 'f' && size != 4 && size != 8) array = float64_exactly(numpy, array, mask_bits, column);
            if (in_place(array, count)) {
                numbers = static_cast<const double*>(array.data());
            } else {
                convert_numbers(array, count, mask_bits, column, storage->numbers);
                numbers = storage->numbers.data();
            }
            // Without a mask the kinds stay empty, and the column is bound with a null kinds
            // pointer.
            if (mask_bits != nullptr) {
                storage->kinds.resize(count);
                for (std::size_t k = 0; k < count; ++k) {
                    storage->kinds[k] = mask_bits[k] != 0 ? KALVEN_CELL_EMPTY : KALVEN_CELL_NUMBER;
                }
            }
        } else if (read_as == 'O') {
            storage->numbers.assign(count, 0.0);
            storage->kinds.assign(count, KALVEN_CELL_EMPTY);
            storage->text_starts.assign(count, no_text);
            const char* data = static_cast<const char*>(array.data());
            const py::ssize_t stride = count > 0 ? array.strides(0) : 0;
            CellEntry entry;
            for (std::size_t k = 0; k < count; ++k) {
                // A masked record keeps the values assigned above: empty, 0 and no text.
                if (mask_bits != nullptr && mask_bits[k] != 0) continue;
                PyObject* element = nullptr;
                std::memcpy(&element, data + static_cast<py::ssize_t>(k) * stride, sizeof element);
                // Held while it is read: reading it may run Python code.
                const py::object held = py::reinterpret_borrow<py::object>(element != nullptr ? element : Py_None);
                if (!read_cell_value(held.ptr(), page, ValuePlace(column, k), entry)) throw py::error_already_set();
                storage->kinds[k] = static_cast<std::uint8_t>(entry.kind);
                storage->numbers[k] = entry.number;
                if (entry.kind == KALVEN_CELL_STRING) {
                    // An offset and not a pointer, since the buffer may move as it grows. The
                    // texts "ab" and "c" start at 0 and 3, each ending in a zero byte.
                    storage->text_starts[k] = storage->texts.size();
                    storage->texts += entry.text;
                    storage->texts += '\0';
                }
            }
            numbers = storage->numbers.data();
        } else {
            throw py::type_error("column " + column_name(column) + ": an array of numbers or of objects, not of " +
                                 py::str(array.dtype()).cast<std::string>());
        }
        const char* const* texts = nullptr;
        // Even an empty string adds its zero byte, so an empty buffer means that no record holds
        // text. The pointers are taken only now that the buffer has stopped growing.
        if (!storage->texts.empty()) {
            storage->text_pointers.assign(count, nullptr);
            for (std::size_t k = 0; k < count; ++k) {
                if (storage->text_starts[k] != no_text) {
                    storage->text_pointers[k] = storage->texts.data() + storage->text_starts[k];
                }
            }
            texts = storage->text_pointers.data();
        }
        // Keeps the array alive for as long as the table, which numbers may point into; moving the
        // handle leaves the data where it is.
        storage->array = std::move(array);
        table->bound_.push_back(
            kalven_column{column, numbers, storage->kinds.empty() ? nullptr : storage->kinds.data(), texts});
        // Moving the unique_ptr leaves the Storage at its address, so the pointers just bound stay
        // valid.
        table->storage_.push_back(std::move(storage));
    }
    if (lengths_differ) throw py::value_error("the columns hold different numbers of records: " + lengths);
    return table;
}

}  // namespace kalven::python
