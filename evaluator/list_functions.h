// The list functions: @SUM, @AVG, @COUNT, @MIN, @MAX, @VAR and @STD. Each
// reads the count byte after its code and reduces that many arguments to
// one value by the list walk.
#pragma once

namespace kalven {

struct Instance;

void sum_function(Instance& in);
void average_function(Instance& in);
void count_function(Instance& in);
void minimum_function(Instance& in);
void maximum_function(Instance& in);
// Population variance (division by the count, not the count less one).
void variance_function(Instance& in);
void standard_deviation_function(Instance& in);

}  // namespace kalven
