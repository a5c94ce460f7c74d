/*
 * Overwrites the state without releasing anything, so it suits a block that owns no string area:
 * the initial one or a fresh copy.
 */
#include "engine/instance_setup.h"

#include "base/instance.h"
#include "compiler/compiler.h"

namespace kalven {

void initialise_instance(Instance& in) {
    in.evaluation.stack_top = -1;
    in.evaluation.string_area = StringArea{};
    in.state_flags = 0;
    in.current_cell = ReferenceCell{0, 0};
    reset_compiler(in);
    in.evaluation.highest_addin_code = default_highest_addin_code;
    for (std::uint8_t& used : in.evaluation.addin_used) used = 0;
}

}  // namespace kalven
