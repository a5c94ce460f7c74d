// The local date and time of the system clock, for @NOW.
#pragma once

namespace kalven::platform {

struct LocalTime {
    int year;    // e.g. 2024
    int month;   // 1..12
    int day;     // 1..31
    int hour;    // 0..23
    int minute;  // 0..59
    int second;  // 0..59 (a leap second is taken as 59)
};

// Now, in the local time zone (TZ), to the second.
LocalTime local_time_now();

}  // namespace kalven::platform
