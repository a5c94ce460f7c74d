// code_page.h - Python's Unicode texts to and from the engine's code page.
//
// The engine reads and writes single-byte texts in its code page: 1004 (the
// default), 850 or 437, the instance's setting. The library converts
// (kalven_from_utf8, kalven_to_utf8), as it does for every host: each page
// has an instance of its own here that serves the conversions only. Every
// one of these pages writes ASCII as ASCII, so an ASCII text is used as it
// is, without a conversion.
//
// One character is one byte in these pages, so an offset into the converted
// text is the same offset into the Python string.
//
// A byte that the page leaves undefined (in 1004: 0x80, 0x81, 0x83, 0x8D to
// 0x90, 0x9D, 0x9E) is read as the lone surrogate U+DC00 + byte, as Python's
// "surrogateescape" error handler reads it; such a surrogate in a formula is
// written back as that byte, so nothing is lost either way.
#ifndef KALVEN_PYTHON_CODE_PAGE_H
#define KALVEN_PYTHON_CODE_PAGE_H

#include <Python.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kalven::python {

// A character the code page cannot hold: its index in the string and the
// reason, such as "U+20AC EURO SIGN cannot be written in code page 1004".
struct UnwritableCharacter {
    std::size_t offset = 0;
    std::string reason;
};

// A formula text in the code page: a view of the Python object's own bytes
// (bytes, or an ASCII str), else the converted text it holds. It views the
// object, which must outlive it.
class FormulaBytes {
public:
    FormulaBytes() = default;
    FormulaBytes(const FormulaBytes&) = delete;
    FormulaBytes& operator=(const FormulaBytes&) = delete;

    std::string_view view() const { return converted_ ? std::string_view(storage_) : view_; }

private:
    friend bool encode_formula(PyObject*, std::uint16_t, FormulaBytes&, UnwritableCharacter&);
    std::string_view view_;
    std::string storage_;
    bool converted_ = false;
};

// Whether `page` is one of the code pages above.
bool is_code_page(std::uint16_t page);

// Writes `formula` in code page `page`: a str is converted, bytes are taken
// as they are (already the page's). Returns false, with `failure` set, when a
// character cannot be written. Throws pybind11::type_error for any other type
// of object, and std::runtime_error when the page is none of the engine's.
bool encode_formula(PyObject* formula, std::uint16_t page, FormulaBytes& out, UnwritableCharacter& failure);

// A new reference to a str: `text` read in code page `page`; nullptr with a
// Python error set when no memory can be had. Throws std::runtime_error when
// the page is none of the engine's.
PyObject* decode_text(std::string_view text, std::uint16_t page);

}  // namespace kalven::python

#endif  // KALVEN_PYTHON_CODE_PAGE_H
