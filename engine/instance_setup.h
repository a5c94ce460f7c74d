// Making an instance ready: the steps that bring a copy of the initial data
// block into the state of a fresh engine.
#pragma once

namespace kalven {

struct Instance;

// Brings a data block into the state of a fresh engine: empty stack, no
// string area yet (an instance creates its own), cleared flags, current
// cell A1, reset compiler.
void initialise_instance(Instance& in);

}  // namespace kalven
