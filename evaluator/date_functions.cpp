// Dates and times: day numbers (evaluator/calendar.h), a time of day as the
// fraction of a day, and the texts @DATEVALUE and @TIMEVALUE read. Every
// value is computed with the engine's own arithmetic.
#include <array>
#include <cstring>

#include "base/function_handlers.h"
#include "base/platform/local_time.h"
#include "evaluator/calendar.h"
#include "evaluator/function_arguments.h"
#include "numeric/arithmetic.h"

namespace kalven {
namespace {

using calendar::Date;

StackValue day_value(const Date& d) { return integer_value(calendar::day_number(d)); }

// seconds / 86400: one division of the engine's.
StackValue time_value(std::int32_t seconds) {
    return soft::divide(integer_value(seconds), integer_value(calendar::seconds_per_day));
}

// The date of a day-number argument (its integer part, 1 to 73050).
bool date_argument(const StackValue& v, Date& d) {
    std::int32_t n;
    if (!whole_number_in(v, calendar::first_day, calendar::last_day, n)) return false;
    d = calendar::date_of(n);
    return true;
}

// The second of the day of a time argument, t from 0 up to the end of the
// last day: its fraction times 86400, to the nearest second (halves up); the
// second that rounds to the next midnight is that midnight, 0.
bool second_of_day(const StackValue& t, std::int32_t& second) {
    std::int32_t day;
    if (t.is_special() || t.kind == kind_negative || !whole_number_in(t, 0, calendar::last_day, day)) return false;
    const StackValue fraction = soft::subtract(t, soft::integer_part(t));
    const StackValue seconds =
        soft::add(soft::multiply(fraction, integer_value(calendar::seconds_per_day)), constants::half);
    std::int32_t s;
    if (!whole_number_in(soft::integer_part(seconds), -1, calendar::seconds_per_day, s)) return false;
    second = s < 0 ? 0 : s % calendar::seconds_per_day;
    return true;
}

// A function of one day-number argument: its part of the date.
template <int (*Part)(const Date&)>
void date_part(Instance& in) {
    if (!settle_special_arguments(in, 1)) return;
    Date d;
    top(in) = date_argument(top(in), d) ? integer_value(Part(d)) : constants::err;
}

int day_of(const Date& d) { return d.day; }
int month_of(const Date& d) { return d.month; }
int year_of(const Date& d) { return d.year - calendar::first_year; }

// A function of one time argument: its part of the time of day.
template <int Unit, int Count>
void time_part(Instance& in) {
    if (!settle_special_arguments(in, 1)) return;
    std::int32_t second;
    top(in) = second_of_day(top(in), second) ? integer_value(second / Unit % Count) : constants::err;
}

// --- reading dates and times written as text --------------------------------

// Reads one or two digits; false when there is none.
bool read_number(const char*& at, int& n) {
    if (*at < '0' || *at > '9') return false;
    n = 0;
    for (int digits = 0; digits < 2 && *at >= '0' && *at <= '9'; ++digits) n = n * 10 + (*at++ - '0');
    return true;
}

bool read_character(const char*& at, char c) {
    if (*at != c) return false;
    ++at;
    return true;
}

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The English month names, as "DD-MMM-YY" writes them; any case.
constexpr std::array<const char*, 12> month_names{"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool read_month_name(const char*& at, int& month) {
    for (std::size_t i = 0; i < month_names.size(); ++i) {
        const char* name = month_names[i];
        if (upper_ascii(at[0]) == name[0] && upper_ascii(at[1]) == name[1] && upper_ascii(at[2]) == name[2]) {
            at += 3;
            month = static_cast<int>(i) + 1;
            return true;
        }
    }
    return false;
}

// The year of a two-digit year, in the 1900s.
int year_of_two_digits(int yy) { return calendar::first_year + yy; }

// A two-digit year after the separator; at the end of the text, the year
// it is now.
bool read_year(const char*& at, char separator, int& year) {
    if (*at == '\0') {
        year = platform::local_time_now().year;
        return true;
    }
    int yy;
    if (!read_character(at, separator) || !read_number(at, yy)) return false;
    year = year_of_two_digits(yy);
    return true;
}

// "DD-MMM-YY", "DD-MMM" (this year), "MMM-YY" (day 1), "MM/DD/YY" and
// "MM/DD" (this year); numbers of one or two digits, nothing else around.
bool read_date(const char* at, Date& d) {
    int first;
    if (read_month_name(at, d.month)) {  // MMM-YY
        int yy;
        if (!read_character(at, '-') || !read_number(at, yy)) return false;
        d.day = 1;
        d.year = year_of_two_digits(yy);
    } else if (!read_number(at, first)) {
        return false;
    } else if (read_character(at, '-')) {  // DD-MMM[-YY]
        d.day = first;
        if (!read_month_name(at, d.month) || !read_year(at, '-', d.year)) return false;
    } else if (read_character(at, '/')) {  // MM/DD[/YY]
        d.month = first;
        if (!read_number(at, d.day) || !read_year(at, '/', d.year)) return false;
    } else {
        return false;
    }
    return *at == '\0' && calendar::is_valid(d);
}

// "HH:MM:SS" and "HH:MM" of the 24-hour clock, and both followed by " AM"
// or " PM" (any case) with the hour from 1 to 12.
bool read_time(const char* at, std::int32_t& seconds) {
    int hour, minute, second = 0;
    if (!read_number(at, hour) || !read_character(at, ':') || !read_number(at, minute)) return false;
    if (read_character(at, ':') && !read_number(at, second)) return false;
    if (minute > 59 || second > 59) return false;
    if (*at == ' ') {
        const char half = upper_ascii(at[1]);
        if ((half != 'A' && half != 'P') || upper_ascii(at[2]) != 'M' || at[3] != '\0') return false;
        if (hour < 1 || hour > 12) return false;
        hour = hour % 12 + (half == 'P' ? 12 : 0);
        at += 3;
    } else if (hour > 23 || *at != '\0') {
        return false;
    }
    seconds = (hour * 60 + minute) * 60 + second;
    return true;
}

}  // namespace

void date_function(Instance& in) {
    if (!settle_special_arguments(in, 3)) return;
    std::int32_t year, month, day;
    Date d{};
    const bool parts = whole_number_in(argument(in, 3, 0), 0, calendar::last_year - calendar::first_year, year) &&
                       whole_number_in(argument(in, 3, 1), 1, 12, month) &&
                       whole_number_in(argument(in, 3, 2), 1, 31, day);
    if (parts) d = Date{calendar::first_year + year, month, day};
    give_value(in, 3, parts && calendar::is_valid(d) ? day_value(d) : constants::err);
}

void now_function(Instance& in) {
    const platform::LocalTime now = platform::local_time_now();
    const Date today{now.year, now.month, now.day};
    if (!calendar::is_valid(today)) {
        push(in, constants::err);
        return;
    }
    push(in, soft::add(day_value(today), time_value((now.hour * 60 + now.minute) * 60 + now.second)));
}

void day_function(Instance& in) { date_part<day_of>(in); }
void month_function(Instance& in) { date_part<month_of>(in); }
void year_function(Instance& in) { date_part<year_of>(in); }

void time_function(Instance& in) {
    if (!settle_special_arguments(in, 3)) return;
    std::int32_t hour, minute, second;
    const bool parts = whole_number_in(argument(in, 3, 0), 0, 23, hour) &&
                       whole_number_in(argument(in, 3, 1), 0, 59, minute) &&
                       whole_number_in(argument(in, 3, 2), 0, 59, second);
    give_value(in, 3, parts ? time_value((hour * 60 + minute) * 60 + second) : constants::err);
}

void hour_function(Instance& in) { time_part<3600, 24>(in); }
void minute_function(Instance& in) { time_part<60, 60>(in); }
void second_function(Instance& in) { time_part<1, 60>(in); }

void datevalue_function(Instance& in) {
    if (!settle_special_arguments(in, 1)) return;
    const char* text;
    Date d{};
    top(in) = text_argument(in, top(in), text) && read_date(text, d) ? day_value(d) : constants::err;
}

void timevalue_function(Instance& in) {
    if (!settle_special_arguments(in, 1)) return;
    const char* text;
    std::int32_t seconds;
    top(in) = text_argument(in, top(in), text) && read_time(text, seconds) ? time_value(seconds) : constants::err;
}

}  // namespace kalven
