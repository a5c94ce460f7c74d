#include "evaluator/text_sink.h"

#include "engine/instance.h"

namespace kalven {

void attach_work_buffer(Instance& in) {
    in.evaluation.sink = TextSink{0, work_buffer_offset, work_buffer_size};
    in.evaluation.sink_attached = true;
}

void detach_sink(Instance& in) { in.evaluation.sink_attached = false; }

void put_character(Instance& in, char c) {
    if (!in.evaluation.sink_attached) return;
    TextSink& sink = in.evaluation.sink;
    if (sink.count >= sink.capacity) return;  // beyond the capacity: dropped
    reinterpret_cast<char*>(&in)[sink.buffer + sink.count] = c;
    ++sink.count;
}

void put_at_most(Instance& in, const char* text, std::uint16_t n) {
    for (std::uint32_t put = 0; *text && (n == no_limit || put < n); ++put) put_character(in, *text++);
}

void put_blanks(Instance& in, std::uint16_t n) {
    for (std::uint16_t i = 0; i < n; ++i) put_character(in, ' ');
}

std::uint16_t sink_count(const Instance& in) { return in.evaluation.sink.count; }

}  // namespace kalven
