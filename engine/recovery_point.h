// The header every data block begins with: the module handle and the
// recovery point of the entry point that is running.
#pragma once

#include <cstdint>

namespace kalven {

struct BlockHeader {
    std::uint16_t module_handle;
    // Where a fatal error resumes: nonzero while an entry point runs. The
    // offset holds the running entry point's ordinal, the selector the
    // block's own handle (0 for the initial data block).
    std::uint16_t resume_offset;
    std::uint16_t resume_selector;
    std::uint16_t saved_stack_position;
};

}  // namespace kalven
