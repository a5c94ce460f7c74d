// Arbitrary text of up to 300 bytes through CE16CALCNOW, with or without the
// cells of a sheet, in the faithful and then in the complete function mode:
// every input ends in 0, 19 or an internal error number, nothing is written
// past the result buffer or the text, both modes compile it alike, the hint
// of the text is sound, and the instance answers the next request correctly.
// The same text through the conversion from UTF-8, into a buffer of a size
// the first byte chooses: nothing is written past it, and a text that
// converts comes back as it was.
#include <cstddef>
#include <cstring>

#include "fuzz_support.h"

namespace {
constexpr std::size_t guard = 64;
constexpr unsigned char canary = 0xA5;
}  // namespace

namespace {

void check_conversion(std::uint16_t handle, const char* utf8, std::size_t length, std::size_t size) {
    char page[301 + guard], back[3 * 301 + guard];
    std::memset(page, canary, sizeof page);
    std::size_t written = 0, bad = 0;
    const std::uint16_t code = kalven_from_utf8(handle, utf8, length, page, size, &written, &bad);
    for (std::size_t i = size; i < sizeof page; ++i) {
        if (static_cast<unsigned char>(page[i]) != canary) __builtin_trap();
    }
    if (code == KALVEN_NOT_A_FORMULA) {
        if (bad >= length) __builtin_trap();
        return;
    }
    if (code == KALVEN_BUFFER_TOO_SMALL ? written <= size : code != KALVEN_OK || written > size) __builtin_trap();
    if (code != KALVEN_OK) return;
    std::size_t back_length = 0, undefined = 0;
    if (kalven_to_utf8(handle, page, written, back, sizeof back - guard, &back_length, &undefined) != KALVEN_OK ||
        undefined != KALVEN_NO_OFFSET || back_length != length || std::memcmp(back, utf8, length) != 0) {
        __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 301) return 0;
    const std::uint16_t handle = fuzz::engine_handle();
    kalven::Instance& in = fuzz::engine_instance();
    fuzz::choose_settings(in, data[0]);
    fuzz::choose_cells(handle, data[0]);

    const std::size_t length = size - 1;
    check_conversion(handle, reinterpret_cast<const char*>(data + 1), length,
                     data[0] % 2 != 0 || length == 0 ? length : data[0] % length);
    std::uint16_t codes[2];
    for (const int mode : {KALVEN_FUNCTIONS_FAITHFUL, KALVEN_FUNCTIONS_COMPLETE}) {
        if (kalven_set_function_mode(handle, mode) != 0) __builtin_trap();
        unsigned char text[301 + guard];
        std::memcpy(text, data + 1, length);
        text[length] = 0;
        std::memset(text + length + 1, canary, guard);
        unsigned char result[KALVEN_RESULT_SIZE + guard];
        std::memset(result, canary, sizeof result);

        const std::uint16_t code = CE16CALCNOW(handle, reinterpret_cast<char*>(text), reinterpret_cast<char*>(result));
        codes[mode] = code;
        if (code != 0 && code != 19 && !fuzz::is_internal_error(code)) __builtin_trap();
        for (std::size_t i = 0; i < guard; ++i) {
            if (text[length + 1 + i] != canary || result[KALVEN_RESULT_SIZE + i] != canary) __builtin_trap();
        }
        if (code == 0 && std::memchr(result, 0, KALVEN_RESULT_SIZE) == nullptr) __builtin_trap();
        if (code != 0) {
            for (std::size_t i = 0; i < KALVEN_RESULT_SIZE; ++i) {
                if (result[i] != canary) __builtin_trap();  // written on a failure
            }
        }
    }
    // The modes differ only in what a formula's functions compute: a text
    // that does not compile in one does not in the other.
    if ((codes[0] == 19) != (codes[1] == 19)) __builtin_trap();

    if (kalven_set_function_mode(handle, KALVEN_FUNCTIONS_FAITHFUL) != 0) __builtin_trap();

    // The hint of the same text: none for a text that compiles (one that
    // fails with an internal error, such as a full operator stack, may still
    // show a habit), and a rewrite it offers, after its first ": ", is a
    // formula.
    char original[301 + 1];
    std::memcpy(original, data + 1, length);
    original[length] = '\0';
    if (const char* hint = kalven_hint(handle, original); hint != nullptr) {
        if (codes[0] == 0 || ::strnlen(hint, kalven::hint_size) == kalven::hint_size) __builtin_trap();
        if (const char* colon = std::strstr(hint, ": "); colon != nullptr) {
            kalven_diagnosis d;
            if (kalven_diagnose(handle, colon + 2, &d) != 0) __builtin_trap();
        }
    }
    fuzz::choose_settings(in, 0);
    fuzz::choose_cells(handle, 0);
    char check[] = "+1+2*@SUM(3,4)";
    char answer[KALVEN_RESULT_SIZE];
    if (CE16CALCNOW(handle, check, answer) != 0 || std::strcmp(answer, "15") != 0) __builtin_trap();
    return 0;
}
