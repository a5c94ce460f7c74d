// What the WebAssembly module adds to the C interface for the JavaScript
// package (wasm/package/index.js): the text of the last engine message, and
// the cell reader that calls back into JavaScript. Every other export is an
// entry point of kalven.h itself, the conversion of texts to and from UTF-8
// (kalven_from_utf8, kalven_to_utf8) among them; index.js reads and writes
// their structs at the offsets asserted here.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kalven/kalven.h"

#define KALVEN_WASM_EXPORT extern "C" __attribute__((used, visibility("default")))

static_assert(sizeof(void*) == 4 && sizeof(size_t) == 4, "index.js reads 32-bit pointers and sizes");
static_assert(offsetof(kalven_value, kind) == 0 && offsetof(kalven_value, number) == 8 &&
              offsetof(kalven_value, text) == 16);
static_assert(offsetof(kalven_diagnosis, offset) == 0 && offsetof(kalven_diagnosis, reason) == 4);
static_assert(offsetof(kalven_function, name) == 0 && offsetof(kalven_function, signature) == 4 &&
              offsetof(kalven_function, description) == 8 && offsetof(kalven_function, computed_faithful) == 12 &&
              offsetof(kalven_function, computed_complete) == 13);
static_assert(offsetof(struct kalven_settings, decimal) == 0 && offsetof(struct kalven_settings, list_separator) == 1 &&
              offsetof(struct kalven_settings, thousands) == 2 && offsetof(struct kalven_settings, code_page) == 4 &&
              offsetof(struct kalven_settings, sort_order) == 6 && sizeof(struct kalven_settings) == 8);

namespace {

// The engine's messages (the text of a fatal error) are kept for the
// package, which puts the last one into the error it throws.
char last_message[512];

void keep_message(uint16_t, uint16_t, const char* text, const char*, void*) {
    std::strncpy(last_message, text, sizeof last_message - 1);
    last_message[sizeof last_message - 1] = '\0';
}

}  // namespace

// Installs the message handler; index.js calls it once, after the module is
// instantiated.
KALVEN_WASM_EXPORT void kalven_wasm_start() { kalven_set_message_handler(keep_message, nullptr); }

// The text of the last message since the previous call ("" when none), and
// forgets it.
KALVEN_WASM_EXPORT const char* kalven_wasm_take_message() {
    static char taken[sizeof last_message];
    std::memcpy(taken, last_message, sizeof taken);
    last_message[0] = '\0';
    return taken;
}

// The cells of an evaluation come from JavaScript: index.js supplies this
// import, which writes the kalven_cell of (column, row).
extern "C" __attribute__((import_module("kalven"), import_name("read_cell"))) void read_cell_from_javascript(
    uint16_t column, uint16_t row, kalven_cell* out);

static_assert(offsetof(kalven_cell, kind) == 0 && offsetof(kalven_cell, number) == 8 &&
              offsetof(kalven_cell, text) == 16);

namespace {

void read_cell(void*, uint16_t column, uint16_t row, kalven_cell* out) { read_cell_from_javascript(column, row, out); }

}  // namespace

// kalven_evaluate with the cells of JavaScript: the reader is installed for
// this one call only, so an engine without cells still gives NA for every
// reference.
KALVEN_WASM_EXPORT uint16_t kalven_wasm_evaluate_cells(uint16_t handle, const char* formula, kalven_value* out) {
    uint16_t code = kalven_set_cell_reader(handle, read_cell, nullptr);
    if (code != KALVEN_OK) return code;
    code = kalven_evaluate(handle, formula, out);
    kalven_set_cell_reader(handle, nullptr, nullptr);
    return code;
}
