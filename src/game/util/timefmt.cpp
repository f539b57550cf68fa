/*
 * Formats instants through reference-time layouts and parses RFC 3339 text back into them. An
 * instant is UTC seconds plus nanoseconds; its offset matters only when ToCivil derives calendar
 * fields or a zone is printed. FormatTime computes those fields once, then has NextChunk split the
 * layout repeatedly into literal text, one element and the rest. ParseRFC3339 goes the other way:
 * it checks the fields, builds a time with Date as if they were UTC, then takes the offset off.
 */
#include "game/util/timefmt.hpp"

#include <array>
#include <chrono>

#include "engine/os.hpp"

namespace game::util {

namespace {

constexpr std::int64_t kDay = 86400;

// Division that rounds down where C++ rounds towards zero. Second -1 over 86400 gives day -1, not
// day 0, which keeps times before 1970 on the right day and remainders non-negative for a positive
// divisor.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

constexpr std::array<std::string_view, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                      "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kDays = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

enum class Std {
  None,
  LongMonth, Month, NumMonth, ZeroMonth,
  LongWeekDay, WeekDay,
  Day, UnderDay, ZeroDay, UnderYearDay, ZeroYearDay,
  Hour, Hour12, ZeroHour12, Minute, ZeroMinute, Second, ZeroSecond,
  LongYear, Year, PM, pm, TZ,
  ISO8601TZ, ISO8601SecondsTZ, ISO8601ShortTZ, ISO8601ColonTZ, ISO8601ColonSecondsTZ,
  NumTZ, NumSecondsTz, NumShortTZ, NumColonTZ, NumColonSecondsTZ,
  FracSecond0, FracSecond9,
};

// One split of a layout. prefix and suffix are views into the layout text, so they are valid only
// as long as it is; digits and separator matter only for the fraction elements.
struct Chunk {
  std::string_view prefix;
  Std std = Std::None;
  int digits = 0;  // fraction digits
  char separator = '.';
  std::string_view suffix;
};

bool StartsWithLower(std::string_view s) { return !s.empty() && s[0] >= 'a' && s[0] <= 'z'; }
bool IsDigitAt(std::string_view s, std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; }

// Finds the first layout element, as the reference-time notation defines them.
Chunk NextChunk(std::string_view l) {
  auto at = [&](std::size_t i, std::size_t n, Std s) { return Chunk{l.substr(0, i), s, 0, '.', l.substr(i + n)}; };
  // substr clips at the end of the layout, so a word longer than what is left simply compares
  // unequal.
  auto has = [&](std::size_t i, std::string_view w) { return l.substr(i, w.size()) == w; };
  for (std::size_t i = 0; i < l.size(); ++i) {
    switch (l[i]) {
      case 'J':
        if (has(i, "Jan")) {
          if (has(i, "January")) return at(i, 7, Std::LongMonth);
          // A lower-case letter after the short name means an ordinary word: "Janet" stays literal
          // here, as "Month" does for "Mon" below.
          if (!StartsWithLower(l.substr(i + 3))) return at(i, 3, Std::Month);
        }
        break;
      case 'M':
        if (has(i, "Mon")) {
          if (has(i, "Monday")) return at(i, 6, Std::LongWeekDay);
          if (!StartsWithLower(l.substr(i + 3))) return at(i, 3, Std::WeekDay);
        }
        if (has(i, "MST")) return at(i, 3, Std::TZ);
        break;
      case '0':
        if (i + 1 < l.size() && l[i + 1] >= '1' && l[i + 1] <= '6') {
          // Indexed by the second digit, 1 to 6: "03" takes entry 2, the zero-padded 12-hour
          // clock.
          static constexpr Std k0x[] = {Std::ZeroMonth, Std::ZeroDay, Std::ZeroHour12, Std::ZeroMinute, Std::ZeroSecond, Std::Year};
          return at(i, 2, k0x[l[i + 1] - '1']);
        }
        // Reached because the second character of "002" is 0, which the test above does not
        // accept.
        if (has(i, "002")) return at(i, 3, Std::ZeroYearDay);
        break;
      case '1':
        // The longer element is tried first, or "15" would be read as the month "1" followed by a
        // literal 5. "2006" precedes "2" below for the same reason.
        if (has(i, "15")) return at(i, 2, Std::Hour);
        return at(i, 1, Std::NumMonth);
      case '2':
        if (has(i, "2006")) return at(i, 4, Std::LongYear);
        return at(i, 1, Std::Day);
      case '_':
        if (i + 1 < l.size() && l[i + 1] == '2') {
          // "_2006" is a literal underscore and the year.
          if (has(i + 1, "2006")) return at(i + 1, 4, Std::LongYear);
          return at(i, 2, Std::UnderDay);
        }
        // At the first of two underscores the next character is not 2, so the test above lets
        // "__2" through to here.
        if (has(i, "__2")) return at(i, 3, Std::UnderYearDay);
        break;
      case '3': return at(i, 1, Std::Hour12);
      case '4': return at(i, 1, Std::Minute);
      case '5': return at(i, 1, Std::Second);
      case 'P':
        if (has(i, "PM")) return at(i, 2, Std::PM);
        break;
      case 'p':
        if (has(i, "pm")) return at(i, 2, Std::pm);
        break;
      case '-':
        // "-07" begins all of these forms and "-0700" begins "-070000", so a shorter form must
        // come after the longer ones it starts. The Z forms below follow the same order.
        if (has(i, "-070000")) return at(i, 7, Std::NumSecondsTz);
        if (has(i, "-07:00:00")) return at(i, 9, Std::NumColonSecondsTZ);
        if (has(i, "-0700")) return at(i, 5, Std::NumTZ);
        if (has(i, "-07:00")) return at(i, 6, Std::NumColonTZ);
        if (has(i, "-07")) return at(i, 3, Std::NumShortTZ);
        break;
      case 'Z':
        if (has(i, "Z070000")) return at(i, 7, Std::ISO8601SecondsTZ);
        if (has(i, "Z07:00:00")) return at(i, 9, Std::ISO8601ColonSecondsTZ);
        if (has(i, "Z0700")) return at(i, 5, Std::ISO8601TZ);
        if (has(i, "Z07:00")) return at(i, 6, Std::ISO8601ColonTZ);
        if (has(i, "Z07")) return at(i, 3, Std::ISO8601ShortTZ);
        break;
      case '.':
      case ',':
        // ".000" is a fraction of three digits. In ".05" the run of zeros is followed by another
        // digit, so the dot stays literal and the scan goes on to find "05", the seconds.
        if (i + 1 < l.size() && (l[i + 1] == '0' || l[i + 1] == '9')) {
          char ch = l[i + 1];
          std::size_t j = i + 1;
          while (j < l.size() && l[j] == ch) ++j;
          // Only a run of one digit that ends here is a fraction.
          if (!IsDigitAt(l, j)) {
            Chunk c{l.substr(0, i), ch == '0' ? Std::FracSecond0 : Std::FracSecond9, int(j - (i + 1)), l[i], l.substr(j)};
            return c;
          }
        }
        break;
      default:
        break;
    }
  }
  // No element is left, so the whole text becomes the prefix for the caller to copy.
  return Chunk{l, Std::None, 0, '.', {}};
}

// The width counts digits only and the sign comes on top: -5 at width 2 gives "-05".
void AppendInt(std::string& out, std::int64_t v, int width, char pad = '0') {
  if (v < 0) {
    out.push_back('-');
    v = -v;
  }
  std::string digits = std::to_string(v);
  for (int i = int(digits.size()); i < width; ++i) out.push_back(pad);
  out += digits;
}

// Writes an offset given in seconds: 19800 becomes "+0530", or "+05:30" with colon. With z set, a
// zero offset is written as a bare Z.
void AppendZone(std::string& out, int offset, bool z, bool colon, bool seconds, bool hours_only) {
  if (z && offset == 0) {
    out.push_back('Z');
    return;
  }
  int zone = offset / 60;  // minutes
  int abs_off = offset;
  // An offset of -30 seconds divides to 0 minutes, so the sign has to be taken from the offset
  // too.
  if (zone < 0 || offset < 0) {
    out.push_back('-');
    zone = -zone;
    abs_off = -abs_off;
  } else {
    out.push_back('+');
  }
  AppendInt(out, zone / 60, 2);
  if (hours_only) return;
  if (colon) out.push_back(':');
  AppendInt(out, zone % 60, 2);
  if (seconds) {
    if (colon) out.push_back(':');
    AppendInt(out, abs_off % 60, 2);
  }
}

}  // namespace

// Whole seconds are split off before adding, so the nanosecond sum stays small. Adding -500000000
// to Nanos 200000000 gives -300000000, which floors to one second less and leaves 700000000,
// within the range Nanos must keep.
Time Time::AddNanos(std::int64_t ns) const {
  std::int64_t total = std::int64_t(Nanos) + ns % 1000000000;
  std::int64_t sec = Unix + ns / 1000000000 + FloorDiv(total, 1000000000);
  std::int64_t rem = total - FloorDiv(total, 1000000000) * 1000000000;
  return Time{sec, std::int32_t(rem), Offset};
}

Time Now() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  Time t{FloorDiv(ns, 1000000000), std::int32_t(ns - FloorDiv(ns, 1000000000) * 1000000000), 0};
  // The local offset is looked up for this very instant, so the seconds must be known first.
  t.Offset = engine::LocalUtcOffsetSeconds(t.Unix);
  return t;
}

Time Date(int year, int month, int day, int hour, int minute, int second, int nanos) {
  using namespace std::chrono;
  // Normalise the month first, then let the day count run freely.
  std::int64_t m0 = std::int64_t(month) - 1;
  // Month 0 gives m0 = -1, which floors to one year back and leaves 11, December. Month 14 gives
  // 13: one year on and 1, February.
  std::int64_t y = year + FloorDiv(m0, 12);
  m0 -= FloorDiv(m0, 12) * 12;
  sys_days first = sys_days(std::chrono::year(int(y)) / std::chrono::month(unsigned(m0 + 1)) / 1);
  // Counting from the first of the month lets any day number work: day 0 is one day before it, and
  // April 31 becomes May 1.
  std::int64_t days = first.time_since_epoch().count() + (day - 1);
  Time t{days * kDay + std::int64_t(hour) * 3600 + std::int64_t(minute) * 60 + second, 0, 0};
  // Passing the nanoseconds through AddNanos carries values outside one second into Unix.
  return t.AddNanos(nanos);
}

Civil ToCivil(const Time& t) {
  using namespace std::chrono;
  // Shifting by the offset lets the rest of the function work as if the local time were UTC.
  std::int64_t local = t.Unix + t.Offset;
  std::int64_t days = FloorDiv(local, kDay);
  // Within 0 to 86399 because the day was rounded down: local second -1 is day -1, second 86399,
  // or 23:59:59 on 1969-12-31.
  std::int64_t sod = local - days * kDay;
  sys_days sd{std::chrono::days(days)};
  year_month_day ymd{sd};
  sys_days jan1 = sys_days(ymd.year() / January / 1);
  Civil c{};
  c.Year = int(ymd.year());
  c.Month = int(unsigned(ymd.month()));
  c.Day = int(unsigned(ymd.day()));
  c.Hour = int(sod / 3600);
  c.Minute = int(sod / 60 % 60);
  c.Second = int(sod % 60);
  c.Nanos = t.Nanos;
  c.Weekday = int(weekday(sd).c_encoding());
  c.YearDay = int((sd - jan1).count()) + 1;
  return c;
}

std::string FormatTime(const Time& t, std::string_view layout) {
  const Civil c = ToCivil(t);
  std::string out;
  while (!layout.empty()) {
    Chunk ch = NextChunk(layout);
    out += ch.prefix;
    // The prefix just written was all that remained of the layout.
    if (ch.std == Std::None) break;
    // Each element takes at least one character, so the layout shrinks every round, and the values
    // written are not scanned again.
    layout = ch.suffix;
    switch (ch.std) {
      case Std::None: break;
      case Std::LongMonth: out += kMonths[std::size_t(c.Month - 1)]; break;
      case Std::Month: out += kMonths[std::size_t(c.Month - 1)].substr(0, 3); break;
      case Std::NumMonth: AppendInt(out, c.Month, 0); break;
      case Std::ZeroMonth: AppendInt(out, c.Month, 2); break;
      case Std::LongWeekDay: out += kDays[std::size_t(c.Weekday)]; break;
      case Std::WeekDay: out += kDays[std::size_t(c.Weekday)].substr(0, 3); break;
      case Std::Day: AppendInt(out, c.Day, 0); break;
      case Std::UnderDay: AppendInt(out, c.Day, 2, ' '); break;
      case Std::ZeroDay: AppendInt(out, c.Day, 2); break;
      case Std::UnderYearDay: AppendInt(out, c.YearDay, 3, ' '); break;
      case Std::ZeroYearDay: AppendInt(out, c.YearDay, 3); break;
      case Std::Hour: AppendInt(out, c.Hour, 2); break;
      // Hours 0 and 12 both show as 12; hour 13 shows as 1.
      case Std::Hour12: AppendInt(out, c.Hour % 12 == 0 ? 12 : c.Hour % 12, 0); break;
      case Std::ZeroHour12: AppendInt(out, c.Hour % 12 == 0 ? 12 : c.Hour % 12, 2); break;
      case Std::Minute: AppendInt(out, c.Minute, 0); break;
      case Std::ZeroMinute: AppendInt(out, c.Minute, 2); break;
      case Std::Second: AppendInt(out, c.Second, 0); break;
      case Std::ZeroSecond: AppendInt(out, c.Second, 2); break;
      case Std::LongYear: AppendInt(out, c.Year, 4); break;
      // The remainder of a negative year is negative, so 100 is added before the second reduction:
      // year -1 gives 99.
      case Std::Year: AppendInt(out, ((c.Year % 100) + 100) % 100, 2); break;
      case Std::PM: out += c.Hour >= 12 ? "PM" : "AM"; break;
      case Std::pm: out += c.Hour >= 12 ? "pm" : "am"; break;
      case Std::TZ:
        // Time stores no zone name, so a zero offset shows as UTC and any other as a number such
        // as +0900.
        if (t.Offset == 0) {
          out += "UTC";
        } else {
          AppendZone(out, t.Offset, false, false, false, false);
        }
        break;
      case Std::ISO8601TZ: AppendZone(out, t.Offset, true, false, false, false); break;
      case Std::ISO8601SecondsTZ: AppendZone(out, t.Offset, true, false, true, false); break;
      case Std::ISO8601ShortTZ: AppendZone(out, t.Offset, true, false, false, true); break;
      case Std::ISO8601ColonTZ: AppendZone(out, t.Offset, true, true, false, false); break;
      case Std::ISO8601ColonSecondsTZ: AppendZone(out, t.Offset, true, true, true, false); break;
      case Std::NumTZ: AppendZone(out, t.Offset, false, false, false, false); break;
      case Std::NumSecondsTz: AppendZone(out, t.Offset, false, false, true, false); break;
      case Std::NumShortTZ: AppendZone(out, t.Offset, false, false, false, true); break;
      case Std::NumColonTZ: AppendZone(out, t.Offset, false, true, false, false); break;
      case Std::NumColonSecondsTZ: AppendZone(out, t.Offset, false, true, true, false); break;
      case Std::FracSecond0:
      case Std::FracSecond9: {
        std::string digits;
        // Padding to nine digits first makes the cut below truncate, not round. With 120000000
        // nanoseconds, ".000" gives ".120" and ".999" gives ".12".
        AppendInt(digits, c.Nanos, 9);
        digits.resize(std::size_t(std::min(ch.digits, 9)));
        if (ch.std == Std::FracSecond9) {
          while (!digits.empty() && digits.back() == '0') digits.pop_back();
          // An all-zero fraction leaves out its separator as well.
          if (digits.empty()) break;
        }
        out.push_back(ch.separator);
        out += digits;
        break;
      }
    }
  }
  return out;
}

engine::Result<Time> ParseRFC3339(std::string_view s) {
  auto bad = [&]() { return engine::Fail(engine::Errorf("parsing time \"{}\" as RFC 3339: bad format", s)); };
  // Reads exactly n digits at pos and fails if they would run past the end; signs and spaces are
  // refused, so the values cannot be negative.
  auto num = [&](std::size_t pos, std::size_t n, int* out) {
    if (pos + n > s.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
      if (s[i] < '0' || s[i] > '9') return false;
      v = v * 10 + (s[i] - '0');
    }
    *out = v;
    return true;
  };
  int y, mo, d, h, mi, sec;
  // The length is tested before the fixed positions are indexed; 20 characters is the shortest
  // form, such as "2006-01-02T15:04:05Z".
  if (!num(0, 4, &y) || s.size() < 20 || s[4] != '-' || !num(5, 2, &mo) || s[7] != '-' || !num(8, 2, &d) ||
      (s[10] != 'T' && s[10] != 't') || !num(11, 2, &h) || s[13] != ':' || !num(14, 2, &mi) || s[16] != ':' ||
      !num(17, 2, &sec)) {
    return bad();
  }
  if (mo < 1 || mo > 12 || h > 23 || mi > 59 || sec > 59) return bad();
  {
    using namespace std::chrono;
    // Date would roll February 30 over into March, so days that do not exist must be refused here.
    year_month_day ymd{std::chrono::year(y), std::chrono::month(unsigned(mo)), std::chrono::day(unsigned(d))};
    if (!ymd.ok()) return bad();
  }
  std::size_t i = 19;
  int nanos = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    std::size_t start = i;
    // The value of the first fraction digit: ".25" adds 200000000 and 50000000. After nine digits
    // the scale is 0, so further digits are accepted but add nothing.
    int scale = 100000000;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
      nanos += (s[i] - '0') * scale;
      scale /= 10;
      ++i;
    }
    // A dot needs at least one digit after it.
    if (i == start) return bad();
  }
  int offset = 0;
  if (i < s.size() && (s[i] == 'Z' || s[i] == 'z')) {
    ++i;
  } else if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    int oh, om;
    // The sign must be followed by hh:mm in full; "+05:30" gives 19800 seconds.
    if (!num(i + 1, 2, &oh) || i + 3 >= s.size() || s[i + 3] != ':' || !num(i + 4, 2, &om) || oh > 23 || om > 59) return bad();
    offset = (oh * 3600 + om * 60) * (s[i] == '-' ? -1 : 1);
    i += 6;
  } else {
    return bad();
  }
  // Text after the zone makes the whole input invalid.
  if (i != s.size()) return bad();
  Time t = Date(y, mo, d, h, mi, sec, nanos);
  // Date took the local fields as UTC, so 12:00 at +02:00 must lose 7200 seconds to become 10:00
  // UTC.
  t.Unix -= offset;
  t.Offset = offset;
  return t;
}

}  // namespace game::util
