/*
 * Appends text to a buffer inside the Instance; sink.count is both the length so far and the next
 * write position, and no terminator is added.
 */
#include "evaluator/text_sink.h"

#include "base/instance.h"

namespace kalven {

void attach_work_buffer(Instance& in) {
    // The buffer is held as a byte offset from the Instance, so it also fits a copied Instance.
    in.evaluation.sink = TextSink{0, work_buffer_offset, work_buffer_size};
    in.evaluation.sink_attached = true;
}

// Count and buffer stay, so sink_count still gives the length afterwards.
void detach_sink(Instance& in) { in.evaluation.sink_attached = false; }

void put_character(Instance& in, char c) {
    if (!in.evaluation.sink_attached) return;
    TextSink& sink = in.evaluation.sink;
    if (sink.count >= sink.capacity) return;  // beyond the capacity: dropped
    reinterpret_cast<char*>(&in)[sink.buffer + sink.count] = c;
    ++sink.count;
}

void put_at_most(Instance& in, const char* text, std::uint16_t n) {
    if (!in.evaluation.sink_attached) return;
    TextSink& sink = in.evaluation.sink;
    // The characters that fit are written; the rest would be dropped.
    const std::uint32_t room = sink.count < sink.capacity ? sink.capacity - sink.count : 0;
    // With 240 of 242 written, room is 2: n = 5 gives 2, n = 1 gives 1.
    const std::uint32_t most = n == no_limit ? room : (n < room ? n : room);
    char* const out = reinterpret_cast<char*>(&in) + sink.buffer + sink.count;
    std::uint32_t put = 0;
    // The limit is tested before text[put] is read, so a text cut by n needs no terminator.
    for (; put < most && text[put] != '\0'; ++put) out[put] = text[put];
    sink.count = static_cast<std::uint16_t>(sink.count + put);
}

void put_blanks(Instance& in, std::uint16_t n) {
    for (std::uint16_t i = 0; i < n; ++i) put_character(in, ' ');
}

std::uint16_t sink_count(const Instance& in) { return in.evaluation.sink.count; }

}  // namespace kalven
