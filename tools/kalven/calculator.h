// One engine instance and what the command asks of it: a formula's value or
// its bytecode, with the reason and position when the text does not compile
// and the engine's messages kept with the request that caused them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kalven/kalven.h"
#include "sheet.h"

namespace kalven_command {

class Calculator {
public:
    // What one request gave.
    struct Outcome {
        std::uint16_t code = KALVEN_OK;     // KALVEN_OK, KALVEN_NOT_A_FORMULA or an internal error number
        kalven_kind kind = KALVEN_NA;       // on success
        double number = 0;                  // KALVEN_NUMBER: the value
        std::string text;                   // on success: the result text, or the bytecode in hexadecimal
        std::optional<std::size_t> offset;  // not compiling: where the text stopped being a formula
        std::string reason;                 // on failure: why ("operand expected", "evaluation stack full")
        std::string messages;               // the engine's messages during the request, one line each

        bool ok() const { return code == KALVEN_OK; }
    };

    Calculator();
    ~Calculator();
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    // KALVEN_OK when the instance exists.
    std::uint16_t creation_code() const { return creation_code_; }

    struct kalven_settings settings() const;
    void apply_settings(const struct kalven_settings& settings);
    void read_profile(const char* path);

    // The cells references read, or none (null): references are NA. The
    // sheet must outlive its use and not change while a request runs.
    void use_cells(const Sheet* sheet);
    const Sheet* cells() const { return cells_; }

    // Evaluates a text of the engine's code page.
    Outcome evaluate(std::string_view text);
    // Compiles it for its bytecode.
    Outcome bytecode(std::string_view text);

    // A failure that no engine call made: a text it cannot be handed.
    static Outcome not_a_formula(std::size_t offset, std::string reason);

private:
    void diagnose(const std::string& text, Outcome& outcome);

    std::uint16_t handle_ = 0;
    std::uint16_t creation_code_;
    const Sheet* cells_ = nullptr;
};

}  // namespace kalven_command
