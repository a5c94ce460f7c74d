// Day numbers of the calendar the date functions count in: day 1 is
// 1 January 1900 and day 73050 is 31 December 2099. 1900 counts as a leap
// year, as this formula language has always counted it, so day 60 is
// 29 February 1900 and every day from 1 March 1900 on is one more than the
// true count of days since 31 December 1899.
#pragma once

#include <array>
#include <cstdint>

namespace kalven::calendar {

inline constexpr int first_year = 1900;
inline constexpr int last_year = 2099;
inline constexpr std::int32_t first_day = 1;
inline constexpr std::int32_t last_day = 73050;
inline constexpr std::int32_t seconds_per_day = 86400;

// Within 1900..2099 every fourth year is a leap year: 2000 is one, and 1900
// is counted as one.
constexpr bool is_leap(int year) { return year % 4 == 0; }

constexpr int days_in_month(int year, int month) {
    constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

struct Date {
    int year;   // 1900..2099
    int month;  // 1..12
    int day;    // 1..days_in_month
};

constexpr bool is_valid(const Date& d) {
    return d.year >= first_year && d.year <= last_year && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= days_in_month(d.year, d.month);
}

// The day number of a valid date.
constexpr std::int32_t day_number(const Date& d) {
    const int years = d.year - first_year;
    std::int32_t n = 365 * years + (years + 3) / 4;  // the leap days of the years before
    for (int month = 1; month < d.month; ++month) n += days_in_month(d.year, month);
    return n + d.day;
}

// The date of a day number from first_day to last_day.
constexpr Date date_of(std::int32_t n) {
    int year = first_year + (n - 1) / 366;  // at or below the year of n
    while (year < last_year && day_number(Date{year + 1, 1, 1}) <= n) ++year;
    std::int32_t left = n - day_number(Date{year, 1, 1});
    int month = 1;
    while (left >= days_in_month(year, month)) left -= days_in_month(year, month++);
    return Date{year, month, static_cast<int>(left) + 1};
}

static_assert(day_number(Date{1900, 1, 1}) == 1 && day_number(Date{1900, 2, 28}) == 59);
static_assert(day_number(Date{1900, 2, 29}) == 60 && day_number(Date{1900, 3, 1}) == 61);
static_assert(day_number(Date{2099, 12, 31}) == last_day && day_number(Date{2000, 2, 29}) == 36585);
static_assert(date_of(60).month == 2 && date_of(60).day == 29 && date_of(last_day).year == last_year);

}  // namespace kalven::calendar
