// Placeholder until the compiler lands: every text fails to compile.
#include "compiler/compiler.h"

#include "engine/instance.h"

namespace kalven {

std::uint16_t compile(Instance&, std::uint16_t) { return compile_failed; }

void reset_compiler(Instance& in) { in.compiler.operator_count = 0; }

bool load_compiler_names(Instance&) { return true; }

}  // namespace kalven
