#include "evaluator/concatenation.h"

#include "evaluator/stack.h"

namespace kalven {
namespace {

// Copies text into the area, counting the room down; false when the room is
// used up (the joined text would need the area's last byte for itself).
bool append(const char* text, char*& at, int& room) {
    for (; *text != '\0'; ++text) {
        *at++ = *text;
        if (--room == 0) return false;
    }
    return true;
}

}  // namespace

void concatenate(Instance& in) {
    const char* right;
    if (!top_string(in, right)) {
        replace_top(in, 2, constants::err);
        return;
    }
    const char* left;
    if (!top_string(in, left)) {
        top(in) = constants::err;
        return;
    }
    char* at = in.evaluation.concatenation_area;
    int room = concatenation_area_size;
    if (!append(left, at, room) || !append(right, at, room)) {
        push(in, constants::err);
        return;
    }
    *at = '\0';
    push_string(in, in.evaluation.concatenation_area);
}

}  // namespace kalven
