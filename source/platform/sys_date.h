// SysDate: the date of HTTP headers and cookies.
#pragma once

#include <cstdint>

struct SysDate {
  int16_t year;     // e.g. 2026
  int32_t seconds;  // seconds since 1 January 00:00:00 of that year
};
