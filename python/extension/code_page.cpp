/*
 * Converts between Python strings and single-byte code page texts through iconv, with UTF-32 as
 * the middle form. ASCII text bypasses iconv both ways. Other text borrows a descriptor from the
 * shared `descriptors`, which opens it on first use and resets it before each conversion. Both
 * conversion loops resume after iconv stops: they grow the output when it is full, and carry
 * undefined bytes across as surrogates U+DC80 to U+DCFF. When encoding meets any other character
 * the page lacks, it reports that character's index and description.
 */
#include "code_page.h"

#include <iconv.h>
#include <pybind11/pybind11.h>

#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <stdexcept>

namespace kalven::python {
namespace {

namespace py = pybind11;

// The code pages an instance can have, each with its glibc name.
struct PageName {
    std::uint16_t page;
    const char* iconv_name;
};
// The position here fixes the page's slots in Descriptors: entry i uses 2 * i for reading from the
// page and 2 * i + 1 for writing to it, so 850 has slots 2 and 3.
constexpr PageName page_names[] = {{1004, "IBM1004"}, {850, "IBM850"}, {437, "IBM437"}};

// UTF-32 in this machine's byte order, no byte-order mark: the code points
// as char32_t.
constexpr const char* utf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// The value iconv_open returns on failure, used also to mark a slot not opened yet. It must stay
// above `descriptors`, whose constructor reads it during static initialisation.
const iconv_t no_descriptor = reinterpret_cast<iconv_t>(-1);
constexpr std::size_t iconv_failed = static_cast<std::size_t>(-1);

// The iconv descriptors, opened once for each page and direction used. A
// descriptor is stateful and serves one conversion at a time: the lock
// serialises them (they run with the GIL anyway, so it is never contended).
class Descriptors {
public:
    Descriptors() { descriptors_.fill(no_descriptor); }
    ~Descriptors() {
        for (iconv_t cd : descriptors_) {
            if (cd != no_descriptor) iconv_close(cd);
        }
    }
    Descriptors(const Descriptors&) = delete;
    Descriptors& operator=(const Descriptors&) = delete;

    // Calls convert(cd) with the reset descriptor that converts to the page
    // (to_page) or from it, under the lock.
    template <typename Convert>
    auto with(std::uint16_t page, bool to_page, Convert convert) {
        // Held until `convert` returns, so `convert` must not call `with` again: the mutex is not
        // recursive.
        const std::lock_guard<std::mutex> lock(lock_);
        iconv_t cd = get(page, to_page);
        // An earlier conversion may have stopped halfway on an error; this call returns the
        // descriptor to its initial state.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        return convert(cd);
    }

private:
    iconv_t get(std::uint16_t page, bool to_page) {
        for (std::size_t i = 0; i < std::size(page_names); ++i) {
            if (page_names[i].page != page) continue;
            // A reference, so that the opened descriptor stays in the array for later calls. After
            // a failed open the slot still reads as unopened, and the next call tries again.
            iconv_t& cd = descriptors_[2 * i + (to_page ? 1 : 0)];
            if (cd == no_descriptor) {
                const char* name = page_names[i].iconv_name;
                cd = to_page ? iconv_open(name, utf32) : iconv_open(utf32, name);
                if (cd == no_descriptor) {
                    throw std::runtime_error(std::string("iconv cannot convert code page ") + std::to_string(page) +
                                             " (" + name + ")");
                }
            }
            return cd;
        }
        throw std::runtime_error("no conversion for code page " + std::to_string(page));
    }

    std::mutex lock_;
    std::array<iconv_t, 2 * std::size(page_names)> descriptors_;
};

Descriptors descriptors;

// Surrogates for the bytes 0x80 to 0xFF only, since ASCII bytes need no escape.
bool is_escaped_byte(char32_t c) { return c >= 0xDC80 && c <= 0xDCFF; }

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

// Converts the str `formula` (not ASCII) with iconv into `out`.
bool convert_to_page(PyObject* formula, std::uint16_t page, std::string& out, UnwritableCharacter& failure) {
    const Py_ssize_t length = PyUnicode_GET_LENGTH(formula);
    const int kind = PyUnicode_KIND(formula);
    const void* data = PyUnicode_DATA(formula);
    std::u32string wide(static_cast<std::size_t>(length), U'\0');
    // Python stores 1, 2 or 4 bytes a character; widening to 4 keeps each index equal to the index
    // in the str.
    for (Py_ssize_t i = 0; i < length; ++i) wide[i] = PyUnicode_READ(kind, data, i);

    // The index of the first character the page cannot hold, or none.
    constexpr std::size_t all_written = static_cast<std::size_t>(-1);
    const std::size_t unwritten = descriptors.with(page, true, [&](iconv_t cd) {
        out.assign(wide.size() + 16, '\0');  // one byte a character, and room to spare
        char* in = reinterpret_cast<char*>(wide.data());
        std::size_t in_left = wide.size() * sizeof(char32_t);
        std::size_t written = 0;
        while (in_left > 0) {
            // Taken anew on each pass, because a resize may move the buffer.
            char* to = out.data() + written;
            std::size_t to_left = out.size() - written;
            const std::size_t result = iconv(cd, &in, &in_left, &to, &to_left);
            // Saved at once, before another call can change errno.
            const int error = errno;
            // Holds after a failure too: iconv has moved its pointers past what it did convert, so
            // the loop goes on from there.
            written = out.size() - to_left;
            if (result != iconv_failed) break;
            if (error == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            if (error != EILSEQ) throw std::runtime_error("iconv failed to convert a formula text");
            // iconv stops with `in` at the character it refused. If it has moved 8 bytes, the
            // index is 8 / 4 = 2.
            const std::size_t index = (in - reinterpret_cast<char*>(wide.data())) / sizeof(char32_t);
            if (!is_escaped_byte(wide[index])) return index;
            // iconv may have filled the buffer exactly before it met the escaped byte.
            if (written == out.size()) out.resize(out.size() * 2);
            // U+DC81 - 0xDC00 gives the byte 0x81.
            out[written++] = static_cast<char>(wide[index] - 0xDC00);  // the byte it stands for
            in += sizeof(char32_t);
            in_left -= sizeof(char32_t);
        }
        // Cuts off the unused zero padding, which would otherwise count as text.
        out.resize(written);
        return all_written;
    });
    if (unwritten == all_written) return true;
    failure.offset = unwritten;
    // Runs after the lock is released: describe calls into Python, which may hand the GIL to a
    // thread that then waits for the same lock.
    failure.reason = describe(wide[unwritten]) + " cannot be written in code page " + std::to_string(page);
    return false;
}

bool is_ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

}  // namespace

bool is_code_page(std::uint16_t page) {
    for (const PageName& p : page_names) {
        if (p.page == page) return true;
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
    // Covers the empty text as well.
    if (is_ascii(text)) return PyUnicode_DecodeASCII(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);

    std::u32string wide(text.size(), U'\0');  // one character a byte
    const std::size_t count = descriptors.with(page, false, [&](iconv_t cd) {
        // iconv's signature wants a non-const pointer, though it does not write to the input.
        char* in = const_cast<char*>(text.data());
        std::size_t in_left = text.size();
        std::size_t done = 0;
        while (in_left > 0) {
            char* to = reinterpret_cast<char*>(wide.data() + done);
            std::size_t to_left = (wide.size() - done) * sizeof(char32_t);
            const std::size_t result = iconv(cd, &in, &in_left, &to, &to_left);
            const int error = errno;
            // to_left counts bytes: with 3 characters of room and 8 bytes left, done is 3 - 2 = 1.
            done = wide.size() - to_left / sizeof(char32_t);
            if (result != iconv_failed) break;
            if (error == E2BIG) {
                wide.resize(wide.size() * 2);
                continue;
            }
            if (error != EILSEQ) throw std::runtime_error("iconv failed to convert a result text");
            if (done == wide.size()) wide.resize(wide.size() * 2);
            // The byte 0x81 becomes U+DC81, which convert_to_page turns back into 0x81.
            wide[done++] = 0xDC00 + static_cast<unsigned char>(*in);  // undefined in the page
            ++in;
            --in_left;
        }
        return done;
    });
    // Copies just the `count` characters written, so `wide` may go; Python picks the narrowest
    // storage that fits them.
    return PyUnicode_FromKindAndData(PyUnicode_4BYTE_KIND, wide.data(), static_cast<Py_ssize_t>(count));
}

}  // namespace kalven::python
