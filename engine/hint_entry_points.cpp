// The entry point that hints at a spreadsheet habit in a text that is not a
// formula: "=2*3" gives "formulas begin with + or @: +2*3". The result codes
// of the other calls stay as they are; this one only explains.
#include <cstring>

#include "base/instance.h"
#include "compiler/spreadsheet_habits.h"
#include "engine/request.h"
#include "kalven/kalven.h"

namespace kalven {
namespace {

bool compiles(Instance& in, const char* text) {
    const FormulaCopy copy(in, text);
    return run_in_frame([&in, &copy] { return compile_request(in, copy.text); }) == result_success;
}

// The hint for `formula` in the instance's hint buffer, or nullptr when the
// text is a formula or shows no habit.
const char* hint_for(Instance& in, const char* formula) {
    const std::size_t length = ::strnlen(formula, longest_habit_text + 1);
    if (length > longest_habit_text || compiles(in, formula)) return nullptr;
    HabitsFound habits = find_habits(in.national, std::string_view(formula, length));
    bool with_rewrite = habits.rewritten && compiles(in, habits.rewrite.data());
    // A text that begins like no formula may lack only its "+".
    const std::size_t rewrite_length = std::strlen(habits.rewrite.data());
    if (habits.rewritten && !with_rewrite && habits.rewrite[0] != '+' && rewrite_length + 1 < rewrite_size) {
        std::memmove(habits.rewrite.data() + 1, habits.rewrite.data(), rewrite_length + 1);
        habits.rewrite[0] = '+';
        with_rewrite = compiles(in, habits.rewrite.data());
        if (with_rewrite) habits.found[static_cast<std::size_t>(Habit::equals_sign)] = true;
    }
    if (!habits.any()) return nullptr;
    write_advice(habits, with_rewrite, in.hint, sizeof in.hint);
    return in.hint;
}

}  // namespace
}  // namespace kalven

using namespace kalven;

extern "C" {

KALVEN_API const char* kalven_hint(uint16_t handle, const char* formula) {
    const char* hint = nullptr;
    run_on_instance(handle, [formula, &hint](Instance& in) -> std::uint16_t {
        if (formula != nullptr) hint = hint_for(in, formula);
        return result_success;
    });
    return hint;
}

}  // extern "C"
