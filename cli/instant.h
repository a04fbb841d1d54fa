// Instants as the programs take them on the command line (--at TIME).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// The instants a program accepts, seconds since 1970-01-01 00:00 UTC; the upper end is the
// last second a four-digit ISO year can name.
inline constexpr std::int64_t kEarliest = 0;           // 1970-01-01T00:00:00Z
inline constexpr std::int64_t kLatest = 253402300799;  // 9999-12-31T23:59:59Z

// TIME as ISO 8601 (with Z, an offset, or neither for local time in TZ), "now", or "@seconds".
// nowSeconds is what "now" means. Gives seconds since 1970 within [kEarliest, kLatest], or
// nothing with *error set to one line naming the text: not ISO 8601, out of range, a leap
// second (which a count of seconds since 1970 cannot name), or a local time that the zone's
// clocks skip (daylight saving, or a zone change such as Samoa's 2011-12-30).
std::optional<std::int64_t> parseTime(std::string_view text, std::int64_t nowSeconds, std::string* error);

}  // namespace cli
