// Hand-made bytecode for the evaluator's tests: a program is written into
// the data block's bytecode buffer code by code, run, and its value
// formatted in the general style.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "base/fatal_error.h"
#include "convert/format.h"
#include "evaluator/interpreter.h"
#include "evaluator/stack.h"
#include "evaluator/text_sink.h"
#include "support.h"

namespace kalven::testing {

class Program {
public:
    explicit Program(Instance& in) : in_(in) { std::memset(in.bytecode, 0, sizeof in.bytecode); }

    Program& code(std::uint8_t c) { return byte(c); }
    Program& codes(std::initializer_list<std::uint8_t> cs) {
        for (std::uint8_t c : cs) byte(c);
        return *this;
    }
    Program& number(double d) {
        byte(0x00);
        const std::uint64_t bits = bits_of(d);
        for (int i = 0; i < 8; ++i) byte(static_cast<std::uint8_t>(bits >> (8 * i)));
        return *this;
    }
    Program& integer(std::uint16_t n) {
        byte(0x05);
        byte(static_cast<std::uint8_t>(n));
        return byte(static_cast<std::uint8_t>(n >> 8));
    }
    Program& string(const std::string& text) {
        byte(0x06);
        for (char c : text) byte(static_cast<std::uint8_t>(c));
        return byte(0);
    }
    // A function that reads a count byte.
    Program& counted(std::uint8_t c, std::uint8_t count) { return byte(c).byte(count); }
    Program& end() { return byte(0x03); }

    // Resets the stack and runs the program; the fatal error number, or 0.
    std::uint16_t run() {
        reset_stack(in_);
        try {
            evaluate(in_, in_.bytecode, 0, 0);
        } catch (const FatalError& e) {
            return e.number;
        }
        return 0;
    }

    // Runs the program and formats its value as a request does; "#n" for a
    // fatal error n.
    std::string result() {
        const std::uint16_t failure = run();
        if (failure != 0) return "#" + std::to_string(failure);
        return format_top(in_);
    }

    static std::string format_top(Instance& in, std::uint8_t format_code = format_general, std::uint16_t width = 0) {
        attach_work_buffer(in);
        format_value(in, format_code, width);
        put_character(in, '\0');
        std::size_t count = sink_count(in);
        detach_sink(in);
        // A text that fills the sink has no terminator.
        if (count > 0 && in.work_buffer[count - 1] == '\0') --count;
        return std::string(in.work_buffer, count);
    }

    std::size_t size() const { return at_; }

private:
    Program& byte(std::uint8_t b) {
        if (at_ < sizeof in_.bytecode) in_.bytecode[at_++] = b;
        return *this;
    }
    Instance& in_;
    std::size_t at_ = 0;
};

}  // namespace kalven::testing
