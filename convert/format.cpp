// Placeholder until value formatting lands.
#include "convert/format.h"

#include "evaluator/stack.h"
#include "evaluator/text_sink.h"

namespace kalven {

void format_value(Instance& in, std::uint8_t, std::uint16_t) {
    pop(in);
    put_text(in, "ERR");
}

}  // namespace kalven
