// The entry points that read and set an instance's function mode: which
// handlers the @functions run. The mode lives in the data block, so it is
// the instance's own and stays until it is set again.
#include "base/function_mode.h"
#include "base/instance.h"
#include "engine/request.h"
#include "kalven/kalven.h"

namespace kalven {
namespace {

static_assert(KALVEN_FUNCTIONS_FAITHFUL == static_cast<int>(Functions::faithful) &&
              KALVEN_FUNCTIONS_COMPLETE == static_cast<int>(Functions::complete));

bool is_function_mode(int mode) { return mode == KALVEN_FUNCTIONS_FAITHFUL || mode == KALVEN_FUNCTIONS_COMPLETE; }

}  // namespace
}  // namespace kalven

using namespace kalven;

extern "C" {

KALVEN_API uint16_t kalven_function_mode(uint16_t handle, int* mode) {
    return run_on_instance(handle, [mode](Instance& in) -> std::uint16_t {
        if (mode == nullptr) return result_not_a_formula;
        *mode = static_cast<int>(in.evaluation.function_mode);
        return result_success;
    });
}

KALVEN_API uint16_t kalven_set_function_mode(uint16_t handle, int mode) {
    return run_on_instance(handle, [mode](Instance& in) -> std::uint16_t {
        if (!is_function_mode(mode)) return result_not_a_formula;
        in.evaluation.function_mode = static_cast<Functions>(mode);
        return result_success;
    });
}

}  // extern "C"
