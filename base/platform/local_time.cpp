#include "base/platform/local_time.h"

#include <ctime>

namespace kalven::platform {

LocalTime local_time_now() {
    const std::time_t now = std::time(nullptr);
    // The time zone as TZ names it now, as localtime would take it, but
    // into parts of our own rather than a buffer every thread shares.
    tzset();
    std::tm parts{};
    localtime_r(&now, &parts);
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour,        parts.tm_min,     parts.tm_sec > 59 ? 59 : parts.tm_sec};
}

}  // namespace kalven::platform
