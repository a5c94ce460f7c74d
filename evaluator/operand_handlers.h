// Handlers of the operand codes 0x00 to 0x07: they push the value an
// operand names and move the operand pointer past its inline bytes.
#pragma once

namespace kalven {

struct Instance;

void push_number_operand(Instance& in);   // 0x00: 8-byte packed value
void push_cell_operand(Instance& in);     // 0x01: the host's cell; NA without a cell reader
void push_range_operand(Instance& in);    // 0x02: a range value for the list functions; NA without a reader
void push_integer_operand(Instance& in);  // 0x05: signed 16-bit, exactly
void push_string_operand(Instance& in);   // 0x06: the text into the string area
void no_operation(Instance& in);          // 0x04 parentheses, 0x17 unary plus

}  // namespace kalven
