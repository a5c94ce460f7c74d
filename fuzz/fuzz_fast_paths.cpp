// The engine's fast paths against the definitions they stand in for
// (tests/differential.h), on arbitrary input: the first byte chooses the
// national settings and what the rest is, a formula text or bytecode. The
// first bytes after it are also taken as numbers for the quotient and the
// fixed-decimal digits. On a text, the plain literal, the one-character
// operator token, the function name and find_character are checked at every
// position, upper-casing under each code page, the compiler's arithmetic
// runs on the whole text and the interpreter on its bytecode; bytecode is
// run as it is. Any difference is a finding.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "compiler/compiler.h"
#include "fuzz_support.h"
#include "tests/differential.h"

namespace {

void expect_same(const std::string& difference) {
    if (difference.empty()) return;
    std::fprintf(stderr, "fast path differs: %s\n", difference.c_str());
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kalven::work_buffer_size) return 0;
    kalven::Instance& in = fuzz::engine_instance();
    fuzz::choose_settings(in, data[0]);
    const std::size_t length = size - 1;

    // The input's first bytes as numbers: a quotient, fixed-decimal digits.
    std::uint64_t words[2] = {0, 0};
    std::memcpy(words, data + 1, length < sizeof words ? length : sizeof words);
    expect_same(kalven::differential::check_quotient(words[0], words[1]));
    expect_same(kalven::differential::check_quotient(words[0] % (words[1] | 1), words[1]));
    expect_same(kalven::differential::check_fixed_digits(words[0], data[0] % 16, (data[0] & 1) ? ',' : '.'));

    if (data[0] & 0x80) {
        // Bytecode at the end of the buffer, its operands cut off where they
        // run past the input.
        if (length == 0) return 0;
        const std::size_t start = kalven::bytecode_buffer_size - length;
        std::memcpy(in.bytecode + start, data + 1, length);
        expect_same(kalven::differential::check_evaluation(in, static_cast<std::uint16_t>(start)));
    } else {
        char text[kalven::work_buffer_size];
        std::memcpy(text, data + 1, length);
        text[length] = '\0';
        for (std::size_t at = 0; at < length; ++at) {
            expect_same(kalven::differential::check_plain_literal(in, text + at));
            expect_same(kalven::differential::check_operator_token(in, text + at));
            if (text[at] == '@') expect_same(kalven::differential::check_function_name(in, text + at));
            expect_same(kalven::differential::check_find_character(text, at, text[at]));
        }
        for (const std::uint16_t page : {1004, 850, 437, 1252}) {
            expect_same(kalven::differential::check_upper_case(text, page));
        }
        std::memcpy(in.work_buffer, text, length + 1);
        expect_same(kalven::differential::check_compilation(in));
        bool compiled = false;
        try {
            compiled = kalven::compile(in, 0) != kalven::compile_failed;
        } catch (const kalven::FatalError&) {
        }
        if (compiled) expect_same(kalven::differential::check_evaluation(in));
    }
    fuzz::choose_settings(in, 0);
    return 0;
}
