// The gate where the process has one thread (WebAssembly): a gate found
// taken is taken by that thread itself, which enters again; nobody sleeps
// on it, so there is nobody to wake.
#include "base/entry_gate.h"

namespace kalven {

void EntryGate::enter_slowly() { ++depth_; }

void EntryGate::wake_one() {}

}  // namespace kalven
