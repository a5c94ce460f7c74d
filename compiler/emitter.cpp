/*
 * Holds the out-of-line failure path of the inline emit_byte.
 */
#include "compiler/emitter.h"

#include "engine/fatal_error.h"

namespace kalven {

void fail_bytecode_full(Instance& in) { fail_request(in, error::bytecode_full); }

}  // namespace kalven
