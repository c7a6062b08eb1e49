/*
 * Converts between the system clock, calendar fields, ISO texts and TDateTime, a count of days
 * from 1899-12-30 whose fraction is the time of day. EncodeDateTime and DecodeDateTime hold the
 * arithmetic, and the ISO text functions and NowDateTime build on them. EncodeDateTime does not
 * check its fields, so ISOTextToDateTime checks them before calling it. The functions keep no
 * state between calls.
 */
#include "platform/DateText.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/Exceptions.h"

std::string ShortDateText(std::chrono::system_clock::time_point time) {
  std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  // tm counts years from 1900 and months from 0, hence the two additions.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  return text;
}

std::string CurrentShortDate() { return ShortDateText(std::chrono::system_clock::now()); }

std::string DottedTimeText(std::chrono::system_clock::time_point time) {
  std::time_t t = std::chrono::system_clock::to_time_t(time);
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::snprintf(text, sizeof text, "%02d.%02d.%02d", local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

namespace {

// Days between 1899-12-30 and 1970-01-01.
constexpr int64_t kUnixEpochDays = 25569;
constexpr int64_t kMillisecondsPerDay = 86400000;

// Reads exactly count digits and takes no sign or blank, so "+5" is refused. Text that is too
// short gives false, which lets callers pass a position past the end. After a failure value may
// hold a partial number.
bool Digits(std::string_view text, size_t pos, size_t count, int& value) {
  if (pos + count > text.size()) return false;
  value = 0;
  for (size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

TDateTime NowDateTime() {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // tm has no milliseconds, so they come from the clock itself. A remainder below zero, from a
  // time before 1970, is moved into range: -250 becomes 750.
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                        local.tm_sec, static_cast<int>(ms < 0 ? ms + 1000 : ms));
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                  std::chrono::day(static_cast<unsigned>(day))};
  // sys_days counts from 1970-01-01, so the offset moves the origin: that day becomes 25569, and
  // at 06:00 the result is 25569.25.
  int64_t days = std::chrono::sys_days(ymd).time_since_epoch().count() + kUnixEpochDays;
  double fraction = ((hour * 60.0 + minute) * 60.0 + second + millisecond / 1000.0) / 86400.0;
  // Before 1899-12-30 the fraction counts away from zero, as the stored values do.
  return {days < 0 ? static_cast<double>(days) - fraction : static_cast<double>(days) + fraction};
}

void DecodeDateTime(TDateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second,
                    int& millisecond) {
  // Years 1 to 9999; a value read from a damaged file may be anything.
  if (!std::isfinite(value.Value) || value.Value < -693593.0 || value.Value >= 2958466.0)
    throw EConvertError("Invalid date value");
  // trunc goes towards zero, which matches the encoding: -1.25 splits into day -1 and 0.25, again
  // 06:00. floor would give day -2.
  double whole = std::trunc(value.Value);
  double fraction = std::fabs(value.Value - whole);
  // Rounded rather than cut, because most times have no exact binary fraction and would otherwise
  // lose a millisecond.
  auto ms = static_cast<int64_t>(std::llround(fraction * kMillisecondsPerDay));
  auto days = static_cast<int64_t>(whole);
  if (ms >= kMillisecondsPerDay) {
    ms -= kMillisecondsPerDay;
    days += value.Value < 0 ? -1 : 1;
  }
  std::chrono::year_month_day ymd{std::chrono::sys_days(std::chrono::days(days - kUnixEpochDays))};
  year = static_cast<int>(ymd.year());
  month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  // 45296789 ms gives hour 12, minute 754 % 60 = 34, second 45296 % 60 = 56 and millisecond 789.
  hour = static_cast<int>(ms / 3600000);
  minute = static_cast<int>(ms / 60000 % 60);
  second = static_cast<int>(ms / 1000 % 60);
  millisecond = static_cast<int>(ms % 1000);
}

std::string DateTimeToISOText(TDateTime value, bool withMilliseconds) {
  int y, mo, d, h, mi, s, ms;
  // Raises for a value out of range, so the year fits in four digits. With fixed widths, texts of
  // the same form sort in order of time.
  DecodeDateTime(value, y, mo, d, h, mi, s, ms);
  char text[48];
  if (withMilliseconds)
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", y, mo, d, h, mi, s, ms);
  else
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", y, mo, d, h, mi, s);
  return text;
}

bool ISOTextToDateTime(std::string_view text, TDateTime& value) {
  int y, mo, d, h = 0, mi = 0, s = 0, ms = 0;
  // The length test stands before text[4] and text[7] are read, so a short text is refused without
  // reading past its end.
  if (!Digits(text, 0, 4, y) || text.size() < 10 || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
      !Digits(text, 8, 2, d))
    return false;
  size_t pos = 10;
  if (pos < text.size()) {
    if ((text[pos] != ' ' && text[pos] != 'T') || !Digits(text, pos + 1, 2, h) || pos + 3 >= text.size() ||
        text[pos + 3] != ':' || !Digits(text, pos + 4, 2, mi))
      return false;
    // Steps over the separator, "hh", ":" and "nn", to position 16, where the text may end or the
    // seconds begin.
    pos += 6;
    if (pos < text.size()) {
      if (text[pos] != ':' || !Digits(text, pos + 1, 2, s)) return false;
      pos += 3;
      if (pos < text.size()) {
        if (text[pos] != '.' || pos + 1 == text.size()) return false;
        // Fractions beyond milliseconds are dropped.
        int scale = 100;
        // ".5" gives 500 and ".1239" gives 100 + 20 + 3 = 123; by the fourth digit scale is 0, but
        // characters are still checked.
        for (++pos; pos < text.size(); ++pos) {
          if (text[pos] < '0' || text[pos] > '9') return false;
          ms += (text[pos] - '0') * scale;
          scale /= 10;
        }
      }
    }
  }
  std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(static_cast<unsigned>(mo)),
                                  std::chrono::day(static_cast<unsigned>(d))};
  // Refuses days the calendar lacks, such as 2023-02-29, and also second 60. value is assigned
  // only after this test.
  if (!ymd.ok() || h > 23 || mi > 59 || s > 59) return false;
  value = EncodeDateTime(y, mo, d, h, mi, s, ms);
  return true;
}
