// The header every data block begins with: the handle of the module whose
// strings the engine loads.
#pragma once

#include <cstdint>

namespace kalven {

struct BlockHeader {
    std::uint16_t module_handle;
};

}  // namespace kalven
