#include "base/fatal_error.h"

#include <cstring>

#include "base/instance.h"
#include "base/platform/message_box.h"
#include "compiler/compiler.h"
#include "evaluator/text_sink.h"

namespace kalven {
namespace {

// Unsigned decimal without leading zeros; zero is the single digit 0.
void put_unsigned(Instance& in, std::uint16_t n) {
    char digits[5];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n = static_cast<std::uint16_t>(n / 10);
    } while (n != 0);
    while (count > 0) put_character(in, digits[--count]);
}

// Shows the message box with the instance marked as delivering it, also
// when the handler throws.
void deliver_message(Instance& in, std::uint16_t alarm, const char* text, std::uint16_t style) {
    struct Delivering {
        bool& delivering;
        const bool was;
        explicit Delivering(bool& d) : delivering(d), was(d) { delivering = true; }
        ~Delivering() { delivering = was; }
    } delivering(in.errors.delivering);
    const std::uint32_t active = platform::query_active_window();
    platform::show_message_box(alarm, active, active, text, in.errors.caption, message_window_id, style);
}

}  // namespace

void fail_request(Instance& in, std::uint16_t number) {
    in.errors.current_error = number;
    reset_compiler(in);
    detach_sink(in);

    attach_work_buffer(in);
    put_unsigned(in, number);
    put_character(in, '\0');
    detach_sink(in);

    // The digits go behind the fixed part, where its terminator stands, so
    // repeated errors never lengthen the text.
    const std::size_t digits = std::strlen(in.work_buffer);
    in.work_buffer[digits] = '.';
    in.work_buffer[digits + 1] = '\0';
    std::memcpy(in.errors.message_text + fatal_message_fixed_part.size(), in.work_buffer, digits + 2);

    deliver_message(in, alarm_note, in.errors.message_text, style_ok_critical);

    // Unwind to the running entry point, which returns the number. Outside
    // any entry point (library initialisation) the initialisation catches it
    // and refuses to load instead of ending the host's thread.
    throw FatalError{number};
}

void warn_nonfatal(Instance& in) { deliver_message(in, alarm_warning, in.errors.nonfatal_text, style_ok_warning); }

}  // namespace kalven
