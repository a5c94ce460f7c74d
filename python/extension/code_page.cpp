#include "code_page.h"

#include <pybind11/pybind11.h>

#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "kalven/kalven.hpp"

namespace kalven::python {
namespace {

namespace py = pybind11;

constexpr std::uint16_t code_pages[] = {1004, 850, 437};

// The instance that converts for a page, made when first needed. Its gate
// takes the conversions of several threads in turn.
const kalven::Engine& converter(std::uint16_t page) {
    static std::array<std::unique_ptr<kalven::Engine>, std::size(code_pages)> engines;
    static std::mutex making;
    for (std::size_t i = 0; i < std::size(code_pages); ++i) {
        if (code_pages[i] != page) continue;
        const std::lock_guard<std::mutex> hold(making);
        if (!engines[i]) {
            auto engine = std::make_unique<kalven::Engine>(Encoding::code_page);
            kalven::Settings settings = engine->settings();
            settings.code_page = page;
            engine->set_settings(settings);
            engines[i] = std::move(engine);
        }
        return *engines[i];
    }
    throw std::runtime_error("no conversion for code page " + std::to_string(page));
}

// Surrogates for the bytes 0x80 to 0xFF only, since ASCII bytes need no escape.
bool is_escaped_byte(char32_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

// The surrogate that Python's "surrogatepass" writes as three bytes at the
// start of `utf8`, or 0.
char32_t passed_surrogate(std::string_view utf8) {
    if (utf8.size() < 3) return 0;
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(utf8[i]); };
    if (b(0) != 0xED || b(1) < 0xA0 || b(1) > 0xBF || (b(2) & 0xC0) != 0x80) return 0;
    return 0xD000 | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
}

// The characters of a UTF-8 text before byte `offset`.
std::size_t characters_before(std::string_view utf8, std::size_t offset) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < offset; ++i) n += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
    return n;
}

// "U+20AC EURO SIGN", or "U+0378" for a character without a name.
std::string describe(char32_t c) {
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    std::string text = code;
    // The empty default keeps unicodedata.name from raising ValueError for a character without a
    // name.
    const py::object name = py::module_::import("unicodedata")
                                .attr("name")(py::reinterpret_steal<py::object>(PyUnicode_FromOrdinal(c)), "");
    const std::string name_text = py::cast<std::string>(name);
    if (!name_text.empty()) text += " " + name_text;
    return text;
}

// The str `formula` (not ASCII) in UTF-8, its lone surrogates as
// "surrogatepass" writes them.
py::bytes utf8_of(PyObject* formula) {
    PyObject* utf8 = PyUnicode_AsEncodedString(formula, "utf-8", "surrogatepass");
    if (utf8 == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::bytes>(utf8);
}

// Converts the str `formula` (not ASCII) into `out`: the library converts
// up to each escaped byte, which is written as the byte it stands for.
bool convert_to_page(PyObject* formula, std::uint16_t page, std::string& out, UnwritableCharacter& failure) {
    const kalven::Engine& engine = converter(page);
    const py::bytes encoded = utf8_of(formula);
    const std::string_view utf8(PyBytes_AS_STRING(encoded.ptr()),
                                static_cast<std::size_t>(PyBytes_GET_SIZE(encoded.ptr())));
    out.clear();
    for (std::size_t at = 0; at < utf8.size();) {
        const std::string_view rest = utf8.substr(at);
        std::size_t bad = 0;
        try {
            out += engine.from_utf8(rest);
            return true;
        } catch (const kalven::EncodingError& e) {
            bad = e.offset();
        }
        out += engine.from_utf8(rest.substr(0, bad));
        const std::string_view stop = rest.substr(bad);
        char32_t c = passed_surrogate(stop);
        if (!is_escaped_byte(c)) {
            if (c == 0) kalven::text::utf8_sequence(stop, c);
            failure.offset = characters_before(utf8, at + bad);
            failure.reason = describe(c) + " cannot be written in code page " + std::to_string(page);
            return false;
        }
        out += static_cast<char>(c - 0xDC00);  // the byte it stands for
        at += bad + 3;
    }
    return true;
}

bool is_ascii(std::string_view text) { return kalven::text::is_ascii(text); }

}  // namespace

bool is_code_page(std::uint16_t page) {
    for (const std::uint16_t p : code_pages) {
        if (p == page) return true;
    }
    return false;
}

bool encode_formula(PyObject* formula, std::uint16_t page, FormulaBytes& out, UnwritableCharacter& failure) {
    // Makes a reused `out` show the new view instead of text converted earlier.
    out.converted_ = false;
    if (PyUnicode_Check(formula)) {
        if (PyUnicode_READY(formula) < 0) throw py::error_already_set();
        // An ASCII str stores one byte a character, so its own buffer already is the page's text.
        if (PyUnicode_IS_ASCII(formula)) {
            out.view_ = std::string_view(static_cast<const char*>(PyUnicode_DATA(formula)),
                                         static_cast<std::size_t>(PyUnicode_GET_LENGTH(formula)));
            return true;
        }
        out.converted_ = true;
        // On false the storage may still hold padding and a partial text, so view() is not to be
        // used.
        return convert_to_page(formula, page, out.storage_, failure);
    }
    if (PyBytes_Check(formula)) {
        out.view_ = std::string_view(PyBytes_AS_STRING(formula), static_cast<std::size_t>(PyBytes_GET_SIZE(formula)));
        return true;
    }
    throw py::type_error(std::string("a formula is a str (or bytes in the engine's code page), not ") +
                         Py_TYPE(formula)->tp_name);
}

PyObject* decode_text(std::string_view text, std::uint16_t page) {
    if (is_ascii(text)) return PyUnicode_DecodeASCII(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
    const kalven::Engine& engine = converter(page);
    // UTF-8 up to each undefined byte, which is its escape as
    // "surrogatepass" writes it.
    std::string utf8;
    for (std::string_view rest = text; !rest.empty();) {
        std::size_t undefined = std::string::npos;
        const std::string all = engine.to_utf8(rest, &undefined);
        if (undefined == std::string::npos) {
            utf8 += all;
            break;
        }
        utf8 += engine.to_utf8(rest.substr(0, undefined));
        const char32_t escape = 0xDC00 + static_cast<unsigned char>(rest[undefined]);
        utf8 += static_cast<char>(0xE0 | (escape >> 12));
        utf8 += static_cast<char>(0x80 | ((escape >> 6) & 0x3F));
        utf8 += static_cast<char>(0x80 | (escape & 0x3F));
        rest.remove_prefix(undefined + 1);
    }
    return PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "surrogatepass");
}

}  // namespace kalven::python
