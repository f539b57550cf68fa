// Wall-clock instants with a display offset, and their formatting by layouts
// written against the reference time Mon Jan 2 15:04:05 MST 2006 (the
// notation the interface texts use for dates), plus the RFC 3339 form of the
// save files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/error.hpp"

namespace game::util {

struct Time {
  // 0001-01-01T00:00:00Z, the value of a time that was never set.
  static constexpr std::int64_t kZeroUnix = -62135596800;

  std::int64_t Unix = kZeroUnix;  // seconds since 1970-01-01T00:00:00Z
  std::int32_t Nanos = 0;         // 0 to 999999999
  std::int32_t Offset = 0;        // seconds east of UTC, used when shown

  bool IsZero() const { return Unix == kZeroUnix && Nanos == 0; }
  // The same instant shown in UTC.
  Time UTC() const { return Time{Unix, Nanos, 0}; }
  Time AddSeconds(std::int64_t s) const { return Time{Unix + s, Nanos, Offset}; }
  Time AddNanos(std::int64_t ns) const;
  bool operator==(const Time&) const = default;
};

// The current time in the local zone.
Time Now();

// A UTC time from calendar values; out-of-range values roll over as in
// ordinary date arithmetic (day 0 is the last day of the previous month).
Time Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int nanos = 0);

// Calendar values of a time in its own offset.
struct Civil {
  int Year, Month, Day, Hour, Minute, Second, Nanos, Weekday /* 0 = Sunday */, YearDay /* 1-based */;
};
Civil ToCivil(const Time& t);

// Formats by a reference-time layout ("January 2, 2006", "2006-01-02
// 15:04:05", "2006年1月2日", ...); text that names no element is copied.
std::string FormatTime(const Time& t, std::string_view layout);

inline constexpr std::string_view RFC3339Nano = "2006-01-02T15:04:05.999999999Z07:00";

// RFC 3339 with up to nine fraction digits, trailing zeros dropped.
inline std::string FormatRFC3339Nano(const Time& t) { return FormatTime(t, RFC3339Nano); }
engine::Result<Time> ParseRFC3339(std::string_view text);

}  // namespace game::util
