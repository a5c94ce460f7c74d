// What the WebAssembly module adds to the C interface for the JavaScript
// package (wasm/package/index.js): the text of the last engine message, the
// cell reader that calls back into JavaScript, the texts of the results of
// a table's records, and the entering of a block of a sheet's cells. Every other export is an
// entry point of kalven.h itself, the conversion of texts to and from UTF-8
// (kalven_from_utf8, kalven_to_utf8) among them; index.js reads and writes
// their structs at the offsets asserted here.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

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
static_assert(offsetof(kalven_column, column) == 0 && offsetof(kalven_column, numbers) == 4 &&
              offsetof(kalven_column, kinds) == 8 && offsetof(kalven_column, texts) == 12 &&
              sizeof(kalven_column) == 16);
static_assert(offsetof(kalven_reference, first_column) == 0 && offsetof(kalven_reference, last_column) == 2 &&
              offsetof(kalven_reference, first_row) == 4 && offsetof(kalven_reference, last_row) == 6 &&
              offsetof(kalven_reference, absolute) == 8 && sizeof(kalven_reference) == 10);

namespace {

void read_cell(void*, uint16_t column, uint16_t row, kalven_cell* out) { read_cell_from_javascript(column, row, out); }

}  // namespace

// Installs (on) or removes (off) the reader of JavaScript's cells; index.js
// installs it for one call at a time, so an engine without cells still gives
// NA for every reference.
KALVEN_WASM_EXPORT uint16_t kalven_wasm_set_cells(uint16_t handle, int on) {
    return kalven_set_cell_reader(handle, on != 0 ? read_cell : nullptr, nullptr);
}

namespace {

// The texts of the results of one kalven_run_rows_with_texts, for
// index.js to read once the call has returned: records[i] is the record of
// the i-th text, which begins at starts[i] in bytes (terminated). Kept from
// call to call, so a table of any length costs no allocation once warm.
struct RowTexts {
    uint32_t count;
    const uint32_t* records;
    const uint32_t* starts;
    const char* bytes;
};

std::vector<uint32_t> text_records;
std::vector<uint32_t> text_starts;
std::vector<char> text_bytes;
RowTexts row_texts;

void keep_text(void*, size_t record, const char* text) {
    text_records.push_back(static_cast<uint32_t>(record));
    text_starts.push_back(static_cast<uint32_t>(text_bytes.size()));
    text_bytes.insert(text_bytes.end(), text, text + std::strlen(text) + 1);
}

}  // namespace

// kalven_run_rows with the texts of the records that `which` names
// (KALVEN_TEXTS_OF_STRINGS or KALVEN_TEXTS_OF_ALL), which
// kalven_wasm_row_texts then gives.
KALVEN_WASM_EXPORT uint16_t kalven_wasm_run_rows_with_texts(uint16_t handle, const kalven_formula* formula,
                                                            size_t row_count, const kalven_column* columns,
                                                            size_t column_count, double* numbers, uint8_t* kinds,
                                                            int which) {
    text_records.clear();
    text_starts.clear();
    text_bytes.clear();
    return kalven_run_rows_with_texts(handle, formula, row_count, columns, column_count, numbers, kinds, which,
                                      keep_text, nullptr);
}

KALVEN_WASM_EXPORT const RowTexts* kalven_wasm_row_texts() {
    row_texts = {static_cast<uint32_t>(text_records.size()), text_records.data(), text_starts.data(),
                 text_bytes.data()};
    return &row_texts;
}

static_assert(offsetof(kalven_csv_report, records) == 0 && offsetof(kalven_csv_report, equals_fields) == 4 &&
              offsetof(kalven_csv_report, uncompiled) == 8 && offsetof(kalven_csv_report, hint) == 12);

// What each cell of a block that kalven_wasm_sheet_enter_block enters holds.
enum BlockCell : uint8_t { block_clear = 0, block_number = 1, block_typed = 2 };

// Enters a block of `width` × `height` cells of the sheet, row by row from
// (column, row), in one batch: for cell i, kinds[i] says whether it is
// emptied, set to the number numbers[i] or given the next text of `texts`
// (terminated texts one after the other), as a user types it. So a table
// of any size costs one call from JavaScript and one conversion of its
// texts. *uncompiled receives the number of formulas that did not compile
// (their cells hold them and their diagnoses, as kalven_sheet_enter leaves
// them). Returns KALVEN_OK, or the first other failure (the cells before it
// entered).
KALVEN_WASM_EXPORT uint16_t kalven_wasm_sheet_enter_block(kalven_sheet* sheet, uint16_t column, uint16_t row,
                                                          uint32_t width, uint32_t height, const uint8_t* kinds,
                                                          const double* numbers, const char* texts,
                                                          uint32_t* uncompiled) {
    uint16_t code = kalven_sheet_begin(sheet);
    if (code != KALVEN_OK) return code;
    *uncompiled = 0;
    for (uint32_t r = 0; r < height && code == KALVEN_OK; ++r) {
        for (uint32_t c = 0; c < width && code == KALVEN_OK; ++c) {
            const size_t i = static_cast<size_t>(r) * width + c;
            const auto at_column = static_cast<uint16_t>(column + c);
            const auto at_row = static_cast<uint16_t>(row + r);
            switch (kinds[i]) {
                case block_number:
                    code = kalven_sheet_set_number(sheet, at_column, at_row, numbers[i]);
                    break;
                case block_typed: {
                    kalven_diagnosis why{};
                    code = kalven_sheet_enter(sheet, at_column, at_row, texts, &why);
                    if (code == KALVEN_NOT_A_FORMULA && why.reason[0] != '\0') {
                        ++*uncompiled;
                        code = KALVEN_OK;
                    }
                    texts += std::strlen(texts) + 1;
                    break;
                }
                default:
                    code = kalven_sheet_clear(sheet, at_column, at_row);
                    break;
            }
        }
    }
    const uint16_t committed = kalven_sheet_commit(sheet);
    return code != KALVEN_OK ? code : committed;
}
