// The definition of the request's fast path.
#pragma once

#include <cstdint>

namespace kalven {
struct Instance;
}

namespace kalven::reference {

// calculate: CE16CALCNOW's steps one after the other, as the engine's
// general path takes them: the caller's text upper-cased in place, then
// compile_request (which copies it into the work buffer), evaluate_request
// and write_result_text.
std::uint16_t calculate(Instance& in, char* formula, char* result);

}  // namespace kalven::reference
