/*
 * Matches text by walking a table in its order and stopping at the first hit, and writes code
 * bytes singly. Both searches report a miss as length 0.
 */
#include "reference/compiler.h"

#include <cstring>

#include "base/instance.h"
#include "compiler/compiler.h"
#include "compiler/emitter.h"
#include "compiler/operator_table.h"
#include "compiler/text_match.h"

std::uint16_t kalven::reference::compile(Instance& in, std::uint16_t text_offset) {
    return kalven::compile(in, text_offset, ArithmeticRuns::off);
}

kalven::OperatorMatch kalven::reference::match_operator(const Instance& in, const char* at) {
    // An earlier entry wins even where a later one would match more text, so the order of
    // operator_table decides between operators that begin alike.
    for (const OperatorTableEntry& e : operator_table) {
        std::size_t length = 0;
        switch (e.source) {
            case TokenText::operator_word:
                length = slot_match_length(at, in.compiler.operator_words[e.word], operator_word_slot);
                break;
            case TokenText::list_separator:
                length = slot_match_length(at, &in.national.list_separator, 1);
                break;
            case TokenText::fixed:
                length = match_length(at, e.text);
                break;
        }
        if (length != 0) return OperatorMatch{e.token, static_cast<std::uint16_t>(length)};
    }
    return OperatorMatch{0, 0};
}

kalven::FunctionNameMatch kalven::reference::find_function_name(const Instance& in, const char* at) {
    for (int i = 0; i < function_count; ++i) {
        if (const std::size_t length = slot_match_length(at, in.compiler.function_names[i], function_name_slot)) {
            return {i, length};
        }
    }
    // A miss is index -1 because 0 is a valid function index.
    return {-1, 0};
}

bool kalven::reference::has_terminator(const char* text, std::size_t n) {
    return std::memchr(text, '\0', n) != nullptr;
}

void kalven::reference::emit_bytes(Instance& in, std::uint64_t bytes, int n) {
    // For n = 2, 0x1234 goes out as 0x34, then 0x12. n must not exceed 8: a shift by 64 or more is
    // undefined.
    for (int i = 0; i < n; ++i) emit_byte(in, static_cast<std::uint8_t>(bytes >> (8 * i)));
}
