// Arbitrary text of up to 300 bytes through CE16CALCNOW, with or without the
// cells of a sheet, in the faithful and then in the complete function mode:
// every input ends in 0, 19 or an internal error number, nothing is written
// past the result buffer or the text, both modes compile it alike, and the
// instance answers the next request correctly.
#include <cstddef>
#include <cstring>

#include "fuzz_support.h"

namespace {
constexpr std::size_t guard = 64;
constexpr unsigned char canary = 0xA5;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 301) return 0;
    const std::uint16_t handle = fuzz::engine_handle();
    kalven::Instance& in = fuzz::engine_instance();
    fuzz::choose_settings(in, data[0]);
    fuzz::choose_cells(handle, data[0]);

    const std::size_t length = size - 1;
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
    fuzz::choose_settings(in, 0);
    fuzz::choose_cells(handle, 0);
    char check[] = "+1+2*@SUM(3,4)";
    char answer[KALVEN_RESULT_SIZE];
    if (CE16CALCNOW(handle, check, answer) != 0 || std::strcmp(answer, "15") != 0) __builtin_trap();
    return 0;
}
