/*
 * Ends the request with internal error 1 when emit_byte finds no room.
 */
#include "compiler/emitter.h"

#include "base/fatal_error.h"

namespace kalven {

void fail_bytecode_full(Instance& in) { fail_request(in, error::bytecode_full); }

}  // namespace kalven
