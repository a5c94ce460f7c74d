// kalven.hpp - a small header-only C++ wrapper over the C interface of
// kalven.h. It adds no behaviour: every result is the C entry points'.
//
//     kalven::Engine engine;
//     kalven::Result r = engine.calc("@SUM(2,3)*1.5");
//     if (r) std::cout << r.text << '\n';        // 7.5
//     else   std::cerr << "code " << r.code << '\n';
//
// Nothing here throws for the engine's own failures: a failed creation leaves
// an engine that is false and answers every call with 70; a formula that is
// not one gives code 19; an internal error gives its number. Only running out
// of memory for a formula longer than the engine accepts can throw
// std::bad_alloc. The threading rule of kalven.h holds: one call at a time
// across all engines.
#ifndef KALVEN_KALVEN_HPP
#define KALVEN_KALVEN_HPP

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "kalven/kalven.h"

namespace kalven {

// The result codes of the entry points.
inline constexpr std::uint16_t result_ok = 0;
inline constexpr std::uint16_t result_not_a_formula = 19;
inline constexpr std::uint16_t result_no_instance = 70;

struct Result {
    std::uint16_t code = result_no_instance;  // 0 on success
    std::string text;                         // the result text on success

    bool ok() const { return code == result_ok; }
    explicit operator bool() const { return ok(); }
};

class Engine {
public:
    // Creates an instance; check with operator bool or creation_code().
    Engine() noexcept : code_(CE16CREATEINSTANCE(&handle_)) {}
    ~Engine() { release(); }

    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    Engine(Engine&& other) noexcept
        : handle_(std::exchange(other.handle_, 0)), code_(std::exchange(other.code_, result_no_instance)) {}
    Engine& operator=(Engine&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = std::exchange(other.handle_, 0);
            code_ = std::exchange(other.code_, result_no_instance);
        }
        return *this;
    }

    explicit operator bool() const noexcept { return code_ == result_ok; }
    // 0 when the instance was created, else the creation's result code.
    std::uint16_t creation_code() const noexcept { return code_; }
    // The instance handle of the C interface (0 when there is none).
    std::uint16_t handle() const noexcept { return code_ == result_ok ? handle_ : 0; }

    // Evaluates one formula text (the engine upper-cases its own copy).
    Result calc(std::string_view formula) const {
        Result r;
        if (code_ != result_ok) return r;
        char result[KALVEN_RESULT_SIZE];
        std::array<char, KALVEN_RESULT_SIZE + 2> small;
        if (formula.size() < small.size()) {
            std::memcpy(small.data(), formula.data(), formula.size());
            small[formula.size()] = '\0';
            r.code = CE16CALCNOW(handle_, small.data(), result);
        } else {
            std::string copy(formula);
            r.code = CE16CALCNOW(handle_, copy.data(), result);
        }
        if (r.code == result_ok) r.text = result;
        return r;
    }

    // Passes on a profile-change notice; the default (no name) always makes
    // the instance re-read its national settings.
    std::uint16_t settings_changed(const char* application = nullptr) const noexcept {
        return code_ == result_ok ? CEHANDLEWM_WININICHANGE(handle_, application) : result_no_instance;
    }

private:
    void release() noexcept {
        if (code_ == result_ok) CE16DESTROYINSTANCE(handle_);
        code_ = result_no_instance;
        handle_ = 0;
    }

    std::uint16_t handle_ = 0;
    std::uint16_t code_ = result_no_instance;
};

}  // namespace kalven

#endif  // KALVEN_KALVEN_HPP
