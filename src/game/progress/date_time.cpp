/*
 * Converts between system clock points and ISO 8601 text, and reduces a point to a local calendar
 * number. Parsing runs in two stages: ParseIsoForm checks the text and its field ranges without
 * touching the clock, then ToDateTime converts the fields once ParseIsoDateTime has accepted the
 * year. The small readers share one position that moves forward as they consume text, so their
 * order of calls is the grammar.
 */
#include "game/progress/date_time.h"

#include <cstdio>
#include <ctime>

namespace {

using namespace std::chrono;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Needs m in 1..12, since it indexes the table directly; ParseIsoForm tests the month before it
// calls this.
int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Reads exactly `count` digits at `pos`.
bool Digits(std::string_view s, size_t& pos, int count, int& out) {
  // On failure `pos` stays where it was, but `out` may already hold part of the number.
  if (pos + static_cast<size_t>(count) > s.size()) return false;
  out = 0;
  for (int i = 0; i < count; ++i) {
    char c = s[pos + static_cast<size_t>(i)];
    if (c < '0' || c > '9') return false;
    out = out * 10 + (c - '0');
  }
  pos += static_cast<size_t>(count);
  return true;
}

bool Expect(std::string_view s, size_t& pos, char c) {
  if (pos >= s.size() || s[pos] != c) return false;
  ++pos;
  return true;
}

std::tm LocalTm(DateTime t) {
  std::time_t secs = system_clock::to_time_t(t);
  std::tm local{};
  localtime_r(&secs, &local);
  return local;
}

}  // namespace

std::string FormatIsoLocal(DateTime t) {
  // Whole seconds towards the past, so the fraction is never negative.
  auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count();
  auto secs = ms / 1000;
  auto frac = ms % 1000;
  // For 250 ms before 1970, division gives 0 seconds and -250 ms; this turns it into -1 second and
  // 750 ms.
  if (frac < 0) { frac += 1000; --secs; }
  std::time_t tt = static_cast<std::time_t>(secs);
  std::tm local{};
  localtime_r(&tt, &local);
  long offset = local.tm_gmtoff;  // seconds east of UTC
  char sign = offset < 0 ? '-' : '+';
  // The sign is printed separately, so hours and minutes must both come from a positive offset:
  // -12600 becomes "-03:30".
  if (offset < 0) offset = -offset;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02ld:%02ld", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(frac),
                sign, offset / 3600, (offset / 60) % 60);
  return buf;
}

namespace {

struct IsoFields {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  int64_t micros = 0;
  std::optional<int> offsetSeconds;  // none: local time
};

// A missing fraction is fine, but a separator without a digit after it is refused. ".125" adds
// 100000 + 20000 + 5000 micros. After six digits the scale is 0, so further digits are consumed
// without effect.
bool ParseFraction(std::string_view s, size_t& pos, int64_t& micros) {
  if (pos >= s.size() || (s[pos] != '.' && s[pos] != ',')) return true;
  ++pos;
  int64_t scale = 100000;
  const size_t start = pos;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    micros += (s[pos] - '0') * scale;
    scale /= 10;
    ++pos;
  }
  return pos != start;
}

bool ParseOffset(std::string_view s, size_t& pos, std::optional<int>& offsetSeconds) {
  // No offset leaves the optional empty, which ToDateTime takes as local time; "Z" stores 0, a
  // different case.
  if (pos >= s.size()) return true;
  if (s[pos] == 'Z') {
    offsetSeconds = 0;
    ++pos;
    return true;
  }
  if (s[pos] != '+' && s[pos] != '-') return true;
  const int sign = s[pos] == '-' ? -1 : 1;
  ++pos;
  int oh, om = 0;
  if (!Digits(s, pos, 2, oh)) return false;
  if (pos < s.size() && s[pos] == ':') ++pos;
  if (pos < s.size() && !Digits(s, pos, 2, om)) return false;
  if (oh > 18 || om > 59) return false;
  // "-03:30" gives -(3 * 3600 + 30 * 60) = -12600; the sign covers the minutes too.
  offsetSeconds = sign * (oh * 3600 + om * 60);
  return true;
}

// The text's form and its fields' ranges, for any four-digit year.
std::optional<IsoFields> ParseIsoForm(std::string_view s) {
  IsoFields f;
  size_t pos = 0;
  if (!Digits(s, pos, 4, f.year) || !Expect(s, pos, '-') || !Digits(s, pos, 2, f.month) || !Expect(s, pos, '-') ||
      !Digits(s, pos, 2, f.day))
    return std::nullopt;
  if (pos >= s.size() || (s[pos] != 'T' && s[pos] != ' ')) return std::nullopt;
  ++pos;
  if (!Digits(s, pos, 2, f.hour) || !Expect(s, pos, ':') || !Digits(s, pos, 2, f.minute) || !Expect(s, pos, ':') ||
      !Digits(s, pos, 2, f.second))
    return std::nullopt;
  // Second 60 is let through for leap seconds; the conversion in ToDateTime carries it into the
  // next minute.
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > DaysInMonth(f.year, f.month) || f.hour > 23 ||
      f.minute > 59 || f.second > 60)
    return std::nullopt;
  // The final position test refuses text left over after a valid date-time.
  if (!ParseFraction(s, pos, f.micros) || !ParseOffset(s, pos, f.offsetSeconds) || pos != s.size())
    return std::nullopt;
  return f;
}

DateTime ToDateTime(const IsoFields& f) {
  std::tm tm{};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  std::time_t secs;
  if (f.offsetSeconds) {
    // timegm reads the fields as UTC, so the offset has to come off: 14:03:27 at +02:00 is
    // 12:03:27 UTC.
    secs = timegm(&tm) - *f.offsetSeconds;
  } else {
    tm.tm_isdst = -1;  // let the library decide whether summer time applies
    secs = mktime(&tm);
  }
  // Milliseconds, as written: a record read back must equal the record written.
  return system_clock::from_time_t(secs) + milliseconds(f.micros / 1000);
}

}  // namespace

std::optional<DateTime> ParseIsoDateTime(std::string_view s, DateTimeProblem* problem) {
  std::optional<IsoFields> f = ParseIsoForm(s);
  DateTimeProblem why = DateTimeProblem::None;
  // Outside these years the clock's nanosecond count would overflow; no real save is there.
  if (!f)
    why = DateTimeProblem::NotIso8601;
  else if (f->year < 1900)
    why = DateTimeProblem::TooEarly;
  else if (f->year > 2200)
    why = DateTimeProblem::TooLate;
  // Written on success as well, as None, so the caller need not clear it first.
  if (problem) *problem = why;
  if (why != DateTimeProblem::None) return std::nullopt;
  return ToDateTime(*f);
}

// 1 May 2024 gives 20240000 + 500 + 1 = 20240501. The day is that of the device's time zone, so
// one instant can have different keys in different zones.
int32_t LocalDateKey(DateTime t) {
  std::tm local = LocalTm(t);
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}
