// The engine's fast paths against the definitions they stand in for
// (tests/differential.h), on arbitrary input: the first byte chooses the
// national settings and what the rest is, a formula text or bytecode.
//
// On either, the rest is also taken as 64-bit words, the bytes missing at
// its end zero: the first words as numbers for the quotient, the
// fixed-decimal digits, the inline add, multiply, divide and normalise, and
// the emitter's bytes; every word as a cell of a range for the sum in
// registers. On a text, the plain literal, the operator matching (the
// one-character tokens and the entries by first character), the function
// name, find_character and the terminator search are checked at every
// position, the number parser wherever it reads more than its first zero
// (and once with the stack all but full), put_at_most on the whole text,
// upper-casing under each code page, the compiler's arithmetic runs on the
// whole text and the interpreter on its bytecode; bytecode is run as it is.
// Any difference is a finding.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "compiler/compiler.h"
#include "fuzz_support.h"
#include "tests/differential.h"

namespace {

namespace differential = kalven::differential;

void expect_same(const std::string& difference) {
    if (difference.empty()) return;
    std::fprintf(stderr, "fast path differs: %s\n", difference.c_str());
    __builtin_trap();
}

constexpr std::size_t word_count = kalven::work_buffer_size / 8 + 1;

// The first words as numbers: the quotient, the fixed-decimal digits, the
// inline arithmetic on two stack values, the emitter's bytes.
void check_numbers(kalven::Instance& in, std::uint8_t choice, const std::uint64_t (&words)[word_count]) {
    expect_same(differential::check_quotient(words[0], words[1]));
    expect_same(differential::check_quotient(words[0] % (words[1] | 1), words[1]));
    expect_same(differential::check_fixed_digits(words[0], choice % 16, (choice & 1) ? ',' : '.'));

    const auto a = differential::number_from_bits(words[0], static_cast<std::uint16_t>(words[2]));
    const auto b = differential::number_from_bits(words[1], static_cast<std::uint16_t>(words[2] >> 16));
    expect_same(differential::check_add(a, b));
    expect_same(differential::check_add(b, a));
    expect_same(differential::check_multiply(a, b));
    expect_same(differential::check_divide(a, b));
    expect_same(differential::check_divide(b, a));
    expect_same(differential::check_normalise(
        kalven::StackValue{a.kind, static_cast<std::uint16_t>(words[2] >> 32), words[3]}));

    // Anywhere in the bytecode buffer, or where the bytes no longer fit.
    const std::uint64_t place = words[3] >> 48;
    const auto at = static_cast<std::uint16_t>((place & 1) ? kalven::bytecode_buffer_size + 1 - (place >> 1) % 12
                                                           : (place >> 1) % kalven::bytecode_buffer_size);
    expect_same(differential::check_emit_bytes(in, at, words[1], static_cast<int>(words[2] >> 48) % 9));
}

// Every word as a cell, in the shape and from the sum the third word chooses.
void check_cell_sum(kalven::Instance& in, const std::uint64_t (&words)[word_count], std::size_t count) {
    const auto shape = static_cast<unsigned>(words[2] >> 56);
    std::uint64_t cells[word_count];
    for (std::size_t i = 0; i < count; ++i) cells[i] = differential::cell_from_bits(words[i], shape);
    kalven::StackValue start = kalven::constants::zero;
    switch ((words[2] >> 58) & 3) {
        case 1:
            start = differential::number_from_bits(words[3], static_cast<std::uint16_t>(words[2] >> 32));
            break;
        case 2:
            start = (words[2] >> 60) & 1 ? kalven::constants::na : kalven::constants::err;
            break;
        case 3:
            start = kalven::unpack(cells[0]);
            break;
        default:
            break;
    }
    expect_same(differential::check_cell_sum(in, start, {cells, count}));
}

// Whether the number parser reads more at `at` than the zero it pushes
// first: not from inside a run of digits, though, whose tails it reads as it
// reads the run (checking every tail costs the square of the run).
bool parser_reads_from(const kalven::Instance& in, const char* text, std::size_t at) {
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    const char c = text[at];
    if (is_digit(c)) return at == 0 || !is_digit(text[at - 1]);
    return c == in.national.decimal || c == ' ' || c == '+' || c == '-' || c == '%' || c == 'E' || c == 'e' ||
           c == in.national.currency[0];
}

// The checks on a formula text of `length` characters.
void check_text(kalven::Instance& in, const char* text, std::size_t length, std::uint64_t word) {
    for (std::size_t at = 0; at < length; ++at) {
        const char* const here = text + at;
        if (at == 0 || parser_reads_from(in, text, at)) expect_same(differential::check_number_parser(in, here));
        expect_same(differential::check_plain_literal(in, here));
        expect_same(differential::check_operator_token(in, here));
        expect_same(differential::check_operator_match(in, here));
        if (text[at] == '@') expect_same(differential::check_function_name(in, here));
        expect_same(differential::check_find_character(text, at, text[at]));
        expect_same(differential::check_terminator_search(here, length - at));
        expect_same(differential::check_terminator_search(here, length + 1 - at));
    }
    // The number parser with the stack all but full.
    expect_same(differential::check_number_parser(in, text, kalven::stack_capacity - 1 - static_cast<int>(word % 3)));

    // put_at_most into the work buffer from any count, or with no sink.
    kalven::attach_work_buffer(in);
    in.evaluation.sink.count = static_cast<std::uint16_t>((word >> 8) % (kalven::work_buffer_size + 2));
    if ((word >> 16) % 16 == 0) kalven::detach_sink(in);
    const auto most = static_cast<std::uint16_t>((word >> 20) % 4 == 0 ? kalven::no_limit : (word >> 24) % 64);
    expect_same(differential::check_put_at_most(in, text, most));
    kalven::detach_sink(in);

    for (const std::uint16_t page : {1004, 850, 437, 1252}) {
        expect_same(differential::check_upper_case(text, page));
    }
    std::memcpy(in.work_buffer, text, length + 1);
    expect_same(differential::check_compilation(in));
    bool compiled = false;
    try {
        compiled = kalven::compile(in, 0) != kalven::compile_failed;
    } catch (const kalven::FatalError&) {
    }
    if (compiled) expect_same(differential::check_evaluation(in));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kalven::work_buffer_size) return 0;
    kalven::Instance& in = fuzz::engine_instance();
    fuzz::choose_settings(in, data[0]);
    const std::size_t length = size - 1;

    std::uint64_t words[word_count] = {};
    std::memcpy(words, data + 1, length);
    check_numbers(in, data[0], words);
    check_cell_sum(in, words, (length + 7) / 8);

    if (data[0] & 0x80) {
        // Bytecode at the end of the buffer, its operands cut off where they
        // run past the input.
        if (length == 0) return 0;
        const std::size_t start = kalven::bytecode_buffer_size - length;
        std::memcpy(in.bytecode + start, data + 1, length);
        expect_same(differential::check_evaluation(in, static_cast<std::uint16_t>(start)));
    } else {
        char text[kalven::work_buffer_size];
        std::memcpy(text, data + 1, length);
        text[length] = '\0';
        check_text(in, text, length, words[3]);
    }
    fuzz::choose_settings(in, 0);
    return 0;
}
