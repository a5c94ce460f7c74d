/*
 * Turns a Python mapping of cell names to values into a table sorted by numeric key, finds cells
 * in it, and turns it back into a dict. Keys and entries are parallel vectors: index i in one
 * belongs to index i in the other. Building checks the item shapes, then the names, then
 * duplicates, and converts values last. Lookups leave the table unchanged; the position of a walk
 * lives in the caller's cursor.
 */
#include "cell_table.h"

#include <pybind11/pybind11.h>

#include <algorithm>
#include <string>
#include <utility>

namespace kalven::python {
namespace {

namespace py = pybind11;

// Bad names beyond these many are counted, not shown.
constexpr std::size_t names_shown = 10;

// The index leads back to the original name and value once sorting has changed the order.
struct NamedCell {
    std::uint32_t key;
    Py_ssize_t item;  // its index in the mapping's items
};

std::string shown(PyObject* object) {
    const py::object r = py::reinterpret_steal<py::object>(PyObject_Repr(object));
    if (!r) throw py::error_already_set();
    return r.cast<std::string>();
}

// With 12 names the first ten are listed, followed by "and 2 more".
std::string name_list(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size() && i < names_shown; ++i) text += (i == 0 ? "" : ", ") + names[i];
    if (names.size() > names_shown) text += " and " + std::to_string(names.size() - names_shown) + " more";
    return text;
}

}  // namespace

std::shared_ptr<const CellTable> CellTable::from_mapping(PyObject* mapping, std::uint16_t page) {
    const py::object items = py::reinterpret_steal<py::object>(PyMapping_Items(mapping));
    if (!items) throw py::error_already_set();
    const Py_ssize_t count = PyList_GET_SIZE(items.ptr());
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* item = PyList_GET_ITEM(items.ptr(), i);
        if (!PyTuple_Check(item) || PyTuple_GET_SIZE(item) != 2) {
            throw py::type_error("the cells mapping's items() gave " + shown(item) + ", not a (name, value) pair");
        }
    }

    // The names first, all of them, so that one error names every bad one.
    std::vector<NamedCell> named;
    named.reserve(static_cast<std::size_t>(count));
    std::vector<std::string> bad;
    for (Py_ssize_t i = 0; i < count; ++i) {
        PyObject* name = PyTuple_GET_ITEM(PyList_GET_ITEM(items.ptr(), i), 0);
        if (!PyUnicode_Check(name)) {
            throw py::type_error(std::string("a cell name is a str (\"A1\"), not ") + Py_TYPE(name)->tp_name + " " +
                                 shown(name));
        }
        Py_ssize_t size = 0;
        // The UTF-8 bytes belong to the str object, which the items list keeps alive while the
        // name is parsed.
        const char* text = PyUnicode_AsUTF8AndSize(name, &size);
        if (text == nullptr) throw py::error_already_set();
        const std::optional<CellPosition> p = parse_cell_name(std::string_view(text, static_cast<std::size_t>(size)));
        if (!p) {
            bad.push_back(shown(name));
        } else {
            named.push_back(NamedCell{key(p->column, p->row), i});
        }
    }
    if (!bad.empty()) {
        throw py::value_error(
            (bad.size() == 1 ? "not a cell name (A1 to IV8192): " : "not cell names (A1 to IV8192): ") +
            name_list(bad));
    }
    // Being stable, the sort keeps equal keys in the mapping's order, so an error shows the
    // earlier spelling first.
    std::stable_sort(named.begin(), named.end(), [](const NamedCell& a, const NamedCell& b) { return a.key < b.key; });
    std::vector<std::string> twice;
    for (std::size_t i = 1; i < named.size(); ++i) {
        if (named[i].key != named[i - 1].key) continue;
        const auto name = [&](std::size_t j) {
            return PyTuple_GET_ITEM(PyList_GET_ITEM(items.ptr(), named[j].item), 0);
        };
        // Neighbours are compared, so three spellings of one cell give two pairs.
        twice.push_back(shown(name(i - 1)) + " and " + shown(name(i)));
    }
    if (!twice.empty()) throw py::value_error("cells named twice: " + name_list(twice));

    auto table = std::make_shared<CellTable>();
    table->keys_.reserve(named.size());
    table->entries_.reserve(named.size());
    for (const NamedCell& n : named) {
        PyObject* value = PyTuple_GET_ITEM(PyList_GET_ITEM(items.ptr(), n.item), 1);
        const CellPosition where{static_cast<std::uint16_t>(n.key >> 16), static_cast<std::uint16_t>(n.key & 0xFFFF)};
        CellEntry entry;
        if (!read_cell_value(value, page, where, entry)) throw py::error_already_set();
        // An empty value gets no entry, so a lookup cannot tell it from a cell that was not in the
        // mapping.
        if (entry.kind == KALVEN_CELL_EMPTY) continue;
        table->keys_.push_back(n.key);
        table->entries_.push_back(std::move(entry));
    }
    return table;
}

// The cursor is a hint that affects speed, not the result. With keys 10, 20, 30 and cursor 1,
// asking for 15 misses without a search and leaves the cursor at 1; 20 then hits at once and moves
// it to 2. Asking for 10 next fails the range test and is searched for.
const CellEntry* CellTable::find(std::uint16_t column, std::uint16_t row, std::size_t& cursor) const {
    const std::uint32_t k = key(column, row);
    std::size_t i = cursor;
    // A walk in table order finds the cell at the cursor, or its place
    // there (the first key above it, after the key below it); anything
    // else is searched for.
    if (i < keys_.size() && keys_[i] == k) {
        cursor = i + 1;
        return &entries_[i];
    }
    // The size test comes first, which keeps keys_[i - 1] within bounds in the last one.
    if (i > keys_.size() || (i < keys_.size() && keys_[i] < k) || (i > 0 && keys_[i - 1] >= k)) {
        i = static_cast<std::size_t>(std::lower_bound(keys_.begin(), keys_.end(), k) - keys_.begin());
        if (i < keys_.size() && keys_[i] == k) {
            cursor = i + 1;
            return &entries_[i];
        }
    }
    cursor = i;
    return nullptr;
}

PyObject* CellTable::as_dict(std::uint16_t page) const {
    PyObject* cells = PyDict_New();
    if (cells == nullptr) return nullptr;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const CellPosition where{static_cast<std::uint16_t>(keys_[i] >> 16),
                                 static_cast<std::uint16_t>(keys_[i] & 0xFFFF)};
        PyObject* value = cell_value_object(entries_[i], page);
        // The dict takes its own reference to the value, so this one is released on success as
        // well as on failure.
        if (value == nullptr || PyDict_SetItemString(cells, cell_name(where).c_str(), value) < 0) {
            Py_XDECREF(value);
            Py_DECREF(cells);
            return nullptr;
        }
        Py_DECREF(value);
    }
    return cells;
}

}  // namespace kalven::python
