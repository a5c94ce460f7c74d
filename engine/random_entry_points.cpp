// The entry point that seeds an instance's @RAND: the host chooses where its
// sequence starts, for runs that repeat.
#include "base/instance.h"
#include "engine/request.h"
#include "evaluator/random_numbers.h"
#include "kalven/kalven.h"

using namespace kalven;

extern "C" {

KALVEN_API uint16_t kalven_seed_random(uint16_t handle, uint32_t state) {
    return run_on_instance(handle, [state](Instance& in) -> std::uint16_t {
        set_random_state(in, state);
        return result_success;
    });
}

}  // extern "C"
