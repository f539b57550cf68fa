/*
 * Pins down how times are written through layouts spelled as a reference date, how out-of-range
 * calendar fields carry over, and which RFC 3339 strings are turned down. Date builds a UTC time
 * and FormatTime renders it, so the calendar checks compare text instead of fields. ParseRFC3339
 * is tested only for refusal, by a result that converts to false.
 */
#include "game/util/timefmt.hpp"

#include <gtest/gtest.h>

namespace {

using namespace game::util;

TEST(TimeFormat, ReferenceLayouts) {
  const Time t = Date(2008, 10, 5, 22, 7, 9, 120000000);
  Time jst = t;
  jst.Offset = 9 * 3600;  // same instant, shown in +09:00
  struct Case {
    Time t;
    const char* layout;
    const char* want;
  } cases[] = {
      {t, "January 2, 2006", "October 5, 2008"},
      {t, "2006-01-02 15:04:05", "2008-10-05 22:07:09"},
      {t, "2006年1月2日", "2008年10月5日"},
      {t, "2006년 1월 2일", "2008년 10월 5일"},
      {t, "Mon Jan _2 3:4:5 PM 06", "Sun Oct  5 10:7:9 PM 08"},
      {t, "Monday 03:04pm 002 __2", "Sunday 10:07pm 279 279"},
      {t, "15:04:05.000 .999 ,00", "22:07:09.120 .12 ,12"},
      {t, "Z07:00 -0700 MST", "Z +0000 UTC"},
      {jst, "2006-01-02T15:04:05Z07:00 -07 Z0700", "2008-10-06T07:07:09+09:00 +09 +0900"},
      {t, "Janet 1st", "Janet 10st"},  // "Jan" before a small letter is text
      {t, "_2006", "_2008"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatTime(c.t, c.layout), c.want) << c.layout;
}

TEST(TimeFormat, CalendarArithmetic) {
  EXPECT_EQ(FormatTime(Date(2008, 10, 5 + 6), "Monday January 2"), "Saturday October 11");
  // December has 31 days, so day 32 carries into January and the next year. Day 0 of March steps
  // back to the last day of February, the 29th in 2024.
  EXPECT_EQ(FormatTime(Date(2008, 12, 32), "2006-01-02"), "2009-01-01");
  EXPECT_EQ(FormatTime(Date(2024, 3, 0), "2006-01-02"), "2024-02-29");
  EXPECT_EQ(FormatTime(Date(2008, 10, 5).AddNanos(-1), "2006-01-02 15:04:05.999999999"), "2008-10-04 23:59:59.999999999");
}

TEST(TimeFormat, ParseRFC3339Rejects) {
  for (const char* bad : {"", "2008-10-05", "2008-13-01T00:00:00Z", "2008-02-30T00:00:00Z", "2008-10-05T24:00:00Z",
                          "2008-10-05T00:00:00", "2008-10-05T00:00:00.Z", "2008-10-05T00:00:00+0900", "2008-10-05T00:00:00Zjunk"}) {
    EXPECT_FALSE(ParseRFC3339(bad)) << bad;
  }
}

}  // namespace
