// The time band's line: the record's time as local time with its zone abbreviation, then UTC.

#include <cstdio>
#include <ctime>

#include "daynight/daynight.h"

const char* const Wdayname[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const Monname[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

namespace {

// The caller's buffer, NUL included.
constexpr std::size_t kLineBuffer = 80;

}  // namespace

void updtext(char* buffer, const clockstate* s) {
  const auto t = static_cast<std::time_t>(s->now);
  // localtime and gmtime share one result record: copy the local one before gmtime.
  const std::tm* lp = std::localtime(&t);
  if (lp == nullptr) {
    buffer[0] = '\0';  // outside the C library's calendar: an empty band
    return;
  }
  const std::tm local = *lp;
  const std::tm* up = std::gmtime(&t);
  if (up == nullptr) {
    buffer[0] = '\0';
    return;
  }
  const std::tm& utc = *up;
  // tzname has two entries; a negative (unknown) daylight-saving flag reads as standard time.
  const char* zone = tzname[local.tm_isdst == 1 ? 1 : 0];
  // snprintf cuts the line at 79 characters plus NUL (a zone name over 25 letters would
  // otherwise run past the buffer).
  std::snprintf(buffer, kLineBuffer,
                "%02d:%02d:%02d %s %s %02d %s %02d     %02d:%02d:%02d UTC %s %02d %s %02d", local.tm_hour,
                local.tm_min, local.tm_sec, zone, Wdayname[local.tm_wday], local.tm_mday,
                Monname[local.tm_mon], local.tm_year % 100, utc.tm_hour, utc.tm_min, utc.tm_sec,
                Wdayname[utc.tm_wday], utc.tm_mday, Monname[utc.tm_mon], utc.tm_year % 100);
}
