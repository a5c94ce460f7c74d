// The short text of every result code.
#include <array>
#include <cstdint>

#include "base/fatal_error.h"
#include "kalven/kalven.h"

namespace kalven {
namespace {

// Turns a result code into fixed English text by searching a constant table from the front, with a
// fallback text for a code the table lacks. Compile-time checks tie the public error codes to the
// engine's internal numbers, so one table serves both. Nothing here changes at run time, and no
// instance is needed.
struct ResultText {
    std::uint16_t code;
    const char* text;
};

// The size must grow with a new entry: one entry too many does not compile, while a size too large
// leaves a zero code with a null text at the end.
constexpr std::array<ResultText, 14> result_texts{{
    {KALVEN_OK, "success"},
    {KALVEN_ERROR_BYTECODE_FULL, "bytecode buffer full"},
    {KALVEN_ERROR_OPERATOR_STACK_FULL, "operator stack full"},
    {KALVEN_ERROR_LINK_DRIVE, "link file name: a colon after a character that is not a drive letter"},
    {KALVEN_ERROR_STACK_FULL, "evaluation stack full"},
    {KALVEN_NOT_A_FORMULA, "not a formula"},
    {KALVEN_ERROR_UNDEFINED_BYTECODE, "undefined bytecode"},
    {KALVEN_ERROR_LINK_NAME_TOO_LONG, "link file name too long"},
    {KALVEN_ERROR_NO_STRING_MEMORY, "no memory for strings"},
    {KALVEN_ERROR_NO_CELL_MEMORY, "no memory for the cells of a range"},
    {KALVEN_NO_INSTANCE, "no instance"},
    {KALVEN_REENTERED, "called from inside the instance's own cell reader"},
    {KALVEN_BUFFER_TOO_SMALL, "buffer too small"},
    {KALVEN_ERROR_UNEXPECTED, "unexpected failure inside the library"},
}};

constexpr const char* unknown_code_text = "unknown result code";

// The public names are the engine's own numbers.
static_assert(KALVEN_ERROR_BYTECODE_FULL == error::bytecode_full);
static_assert(KALVEN_ERROR_OPERATOR_STACK_FULL == error::operator_stack_full);
static_assert(KALVEN_ERROR_LINK_DRIVE == error::link_drive);
static_assert(KALVEN_ERROR_STACK_FULL == error::stack_full);
static_assert(KALVEN_ERROR_UNDEFINED_BYTECODE == error::undefined_bytecode);
static_assert(KALVEN_ERROR_LINK_NAME_TOO_LONG == error::link_name_too_long);
static_assert(KALVEN_ERROR_NO_STRING_MEMORY == error::no_string_memory);
static_assert(KALVEN_ERROR_NO_CELL_MEMORY == error::no_cell_memory);
// run_in_frame hands internal numbers to the caller unconverted, so a mismatch would pair a
// failure with the wrong text.
static_assert(KALVEN_ERROR_UNEXPECTED == error::unexpected_exception);

}  // namespace
}  // namespace kalven

// Returns a string literal, never null, which the caller must not free.
extern "C" KALVEN_API const char* kalven_result_text(uint16_t code) {
    for (const kalven::ResultText& r : kalven::result_texts) {
        if (r.code == code) return r.text;
    }
    return kalven::unknown_code_text;
}
