// The C entry points of sheets: each checks its arguments, takes its turn on
// the sheet and runs the sheet's call, with no exception leaving it (no
// memory is KALVEN_ERROR_NO_CELL_MEMORY).
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "kalven/kalven.h"
#include "sheet/sheet.h"

// The handle that C callers hold. One is handed out only after Sheet::create has succeeded, so
// on_sheet follows the inner pointer without checking it.
struct kalven_sheet {
    std::unique_ptr<kalven::sheet::Sheet> sheet;
};

namespace {

using kalven::sheet::Sheet;

// Runs work while holding the sheet's mutex and returns its code. The lock is taken inside the try
// block, so a failure to lock also becomes a code, and the guard releases the mutex before a
// handler runs. Work must not call another entry point on the same sheet, since it would lock the
// same std::mutex again.
template <typename Work>
std::uint16_t on_sheet(kalven_sheet* sheet, Work work) {
    if (sheet == nullptr) return KALVEN_NOT_A_FORMULA;
    try {
        const std::lock_guard<std::mutex> turn(sheet->sheet->mutex());
        return work(*sheet->sheet);
    } catch (const std::bad_alloc&) {
        return KALVEN_ERROR_NO_CELL_MEMORY;
    } catch (...) {
        return KALVEN_ERROR_UNEXPECTED;
    }
}

// Copies a text as kalven_bytecode copies bytes, with its terminator.
std::uint16_t give_text(const std::string& text, char* out, size_t size, size_t* length) {
    // A null out is accepted only with size 0, which asks for the length alone.
    if (length == nullptr || (out == nullptr && size != 0)) return KALVEN_NOT_A_FORMULA;
    // The terminator needs room too: a text of 5 characters is copied when size is 6 or more. With
    // size 5 nothing is written to out, yet the code is still KALVEN_OK, so the caller learns of
    // it by comparing length with size.
    if (text.size() < size) std::memcpy(out, text.c_str(), text.size() + 1);
    *length = text.size();
    return KALVEN_OK;
}

}  // namespace

extern "C" {

// The unique_ptr owns the handle until release, so a failed create or an exception frees it and
// leaves *out unwritten. The caller then owns the handle and ends it with kalven_sheet_free.
KALVEN_API uint16_t kalven_sheet_create(kalven_sheet** out, const struct kalven_settings* settings) {
    if (out == nullptr) return KALVEN_NOT_A_FORMULA;
    try {
        auto sheet = std::make_unique<kalven_sheet>();
        if (const std::uint16_t code = Sheet::create(settings, sheet->sheet); code != KALVEN_OK) return code;
        *out = sheet.release();
        return KALVEN_OK;
    } catch (const std::bad_alloc&) {
        return KALVEN_ERROR_NO_CELL_MEMORY;
    } catch (...) {
        return KALVEN_ERROR_UNEXPECTED;
    }
}

// Null does nothing. No turn is taken here, so the caller must make sure that no other call on the
// sheet is running or still to come.
KALVEN_API void kalven_sheet_free(kalven_sheet* sheet) { delete sheet; }

KALVEN_API uint16_t kalven_sheet_enter(kalven_sheet* sheet, uint16_t column, uint16_t row, const char* text,
                                       kalven_diagnosis* why) {
    if (text == nullptr) return KALVEN_NOT_A_FORMULA;
    return on_sheet(sheet, [&](Sheet& s) { return s.enter(column, row, text, why); });
}

KALVEN_API uint16_t kalven_sheet_set_number(kalven_sheet* sheet, uint16_t column, uint16_t row, double number) {
    return on_sheet(sheet, [&](Sheet& s) { return s.set_number(column, row, number); });
}

KALVEN_API uint16_t kalven_sheet_set_string(kalven_sheet* sheet, uint16_t column, uint16_t row, const char* text) {
    if (text == nullptr) return KALVEN_NOT_A_FORMULA;
    return on_sheet(sheet, [&](Sheet& s) { return s.set_string(column, row, text); });
}

KALVEN_API uint16_t kalven_sheet_set_formula(kalven_sheet* sheet, uint16_t column, uint16_t row, const char* text,
                                             kalven_diagnosis* why) {
    if (text == nullptr) return KALVEN_NOT_A_FORMULA;
    return on_sheet(sheet, [&](Sheet& s) { return s.set_formula(column, row, text, why); });
}

KALVEN_API uint16_t kalven_sheet_clear(kalven_sheet* sheet, uint16_t column, uint16_t row) {
    return on_sheet(sheet, [&](Sheet& s) { return s.clear(column, row); });
}

KALVEN_API uint16_t kalven_sheet_value(kalven_sheet* sheet, uint16_t column, uint16_t row, kalven_value* out) {
    if (out == nullptr) return KALVEN_NOT_A_FORMULA;
    return on_sheet(sheet, [&](Sheet& s) { return s.value(column, row, *out); });
}

KALVEN_API uint16_t kalven_sheet_formula_text(kalven_sheet* sheet, uint16_t column, uint16_t row, char* out,
                                              size_t size, size_t* length) {
    // The same check as in give_text, made early so that wrong arguments are refused before the
    // call waits for the sheet.
    if (length == nullptr || (out == nullptr && size != 0)) return KALVEN_NOT_A_FORMULA;
    return on_sheet(sheet, [&](Sheet& s) {
        std::string text;
        if (const std::uint16_t code = s.entry_text(column, row, text); code != KALVEN_OK) return code;
        return give_text(text, out, size, length);
    });
}

KALVEN_API uint16_t kalven_sheet_diagnosis(kalven_sheet* sheet, uint16_t column, uint16_t row, kalven_diagnosis* out) {
    if (out == nullptr) return KALVEN_NOT_A_FORMULA;
    return on_sheet(sheet, [&](Sheet& s) { return s.diagnosis(column, row, *out); });
}

// The mutex is held for this call alone, not until kalven_sheet_commit, so calls from other
// threads can fall between the two.
KALVEN_API uint16_t kalven_sheet_begin(kalven_sheet* sheet) {
    return on_sheet(sheet, [](Sheet& s) { return s.begin(); });
}

KALVEN_API uint16_t kalven_sheet_commit(kalven_sheet* sheet) {
    return on_sheet(sheet, [](Sheet& s) { return s.commit(); });
}

KALVEN_API uint16_t kalven_sheet_define_name(kalven_sheet* sheet, const char* name, const char* reference) {
    if (name == nullptr) return KALVEN_NOT_A_FORMULA;
    return on_sheet(sheet, [&](Sheet& s) { return s.define_name(name, reference); });
}

KALVEN_API uint16_t kalven_sheet_set_function_mode(kalven_sheet* sheet, int mode) {
    return on_sheet(sheet, [&](Sheet& s) { return s.set_function_mode(mode); });
}

// Returns the number of cells in cycles even when it is larger than size, and fills at most size
// entries; a null out just counts. With 5 cells and size 3, three entries are written and 5 is
// returned. The code from on_sheet is dropped, so a null sheet or an exception from cycles() gives
// 0, the same as a sheet without cycles.
KALVEN_API size_t kalven_sheet_cycles(kalven_sheet* sheet, kalven_reference* out, size_t size) {
    std::size_t count = 0;
    on_sheet(sheet, [&](Sheet& s) -> std::uint16_t {
        const std::vector<kalven::sheet::CellIndex> cells = s.cycles();
        count = cells.size();
        for (std::size_t i = 0; i < count && i < size && out != nullptr; ++i) {
            const std::uint16_t column = kalven::sheet::column_of(cells[i]);
            // row_of counts from 0 and the interface from 1, so index row 0 becomes row 1. Each
            // cell goes out as a range whose two corners are the same.
            const auto row = static_cast<std::uint16_t>(kalven::sheet::row_of(cells[i]) + 1);
            out[i] = kalven_reference{column, column, row, row, 0};
        }
        return KALVEN_OK;
    });
    return count;
}

KALVEN_API uint16_t kalven_sheet_extent(kalven_sheet* sheet, uint16_t* columns, uint16_t* rows) {
    if (columns == nullptr || rows == nullptr) return KALVEN_NOT_A_FORMULA;
    return on_sheet(sheet, [&](Sheet& s) {
        s.extent(*columns, *rows);
        return KALVEN_OK;
    });
}

KALVEN_API uint16_t kalven_sheet_read_csv(kalven_sheet* sheet, const char* text, size_t length,
                                          kalven_csv_report* report) {
    // The length bounds the text, so no terminator is needed, and null is accepted only with
    // length 0.
    if (text == nullptr && length != 0) return KALVEN_NOT_A_FORMULA;
    return on_sheet(sheet, [&](Sheet& s) {
        Sheet::CsvReport r;
        const std::uint16_t code = s.read_csv(std::string_view(text == nullptr ? "" : text, length), r);
        // The report is written only on success; after a failure the caller's struct keeps its old
        // contents, although some cells may already have been entered. The hint is a string
        // literal, so it stays valid after the call and is not the caller's to free.
        if (code == KALVEN_OK && report != nullptr) {
            *report = kalven_csv_report{r.records, r.equals_fields, r.uncompiled,
                                        r.equals_fields > 0 ? "formulas begin with + or @" : ""};
        }
        return code;
    });
}

KALVEN_API uint16_t kalven_sheet_write_csv(kalven_sheet* sheet, int what, char* out, size_t size, size_t* length) {
    // Only a comparison with KALVEN_CSV_FORMULAS reaches write_csv, so without this check an
    // unknown value would pass for KALVEN_CSV_VALUES.
    if (what != KALVEN_CSV_VALUES && what != KALVEN_CSV_FORMULAS) return KALVEN_NOT_A_FORMULA;
    if (length == nullptr || (out == nullptr && size != 0)) return KALVEN_NOT_A_FORMULA;
    // Asking for the length and then fetching the text are two turns, and each builds the text
    // anew. The sheet can change in between, so the caller compares length with size after the
    // second call as well.
    return on_sheet(sheet, [&](Sheet& s) {
        std::string text;
        if (const std::uint16_t code = s.write_csv(what == KALVEN_CSV_FORMULAS, text); code != KALVEN_OK) return code;
        return give_text(text, out, size, length);
    });
}

}  // extern "C"
