/*
 * Converts between calendar parts, texts and day numbers. Encoding checks the parts, counts days
 * from 1970 and shifts the count to day 0; decoding checks the range first and runs the same
 * arithmetic backwards. The text functions for dates go through those two, so the calendar rules
 * sit in one place, while times of day are handled apart as fractions of a day.
 */
#include "common/DateTime.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace dorven {

namespace {

constexpr std::int64_t kDaysFrom1970To1899_12_30 = 25569;
constexpr double kSecondsPerDay = 86400;
constexpr std::int64_t kMillisecondsPerDay = 86400000;

bool isLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 01/01/1970 of a proleptic Gregorian date, by whole 400-year eras
// counted from 1 March so that the leap day comes last.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  // January and February count as months 10 and 11 of the year before: 29/02/2016 becomes day 365
  // of year 2015.
  year -= month <= 2;
  // Integer division cuts toward zero, so a negative year is lowered first to get the floor.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  // (153 * m + 2) / 5 gives the days before month m counted from March: 0, 31, 61, 92 and so on.
  const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

YearMonthDay civilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  // Takes the leap days out before dividing by 365. On the last day of an era this is 146096 - 100
  // + 4 - 1 = 145999, giving year 399; without the last term it would be 400.
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Inverse of the month formula in daysFromCivil: day 365 gives month 11, then day 365 - 337 + 1
  // = 29, so 29 February.
  const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
  const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
  const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2);
  return {static_cast<int>(year), month, day};
}

std::int64_t dayNumber(int year, int month, int day) {
  return daysFromCivil(year, month, day) + kDaysFrom1970To1899_12_30;
}

const double kFirstDay = static_cast<double>(dayNumber(1, 1, 1));
const double kLastDay = static_cast<double>(dayNumber(9999, 12, 31));

std::string numberText(double value) {
  char buffer[32];
  // to_chars writes no terminator, so the string must end at result.ptr.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string twoDigits(int value) {
  return {static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

// Reads the digits at the front of text, between minDigits and maxDigits of them.
bool readNumber(std::string_view& text, std::size_t minDigits, std::size_t maxDigits, int& value) {
  // Counts the whole run of digits, so one that is too long is refused, not split; text and value
  // then stay as they were.
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
  if (digits < minDigits || digits > maxDigits) return false;
  std::from_chars(text.data(), text.data() + digits, value);
  text.remove_prefix(digits);
  return true;
}

bool readSeparator(std::string_view& text) {
  if (text.empty() || text.front() != '/') return false;
  text.remove_prefix(1);
  return true;
}

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

DateTime EncodeDate(int year, int month, int day) {
  // The month is checked before daysInMonth, which uses it as an array index.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, month))
    throw DateError("Invalid date: day " + std::to_string(day) + ", month " +
                    std::to_string(month) + ", year " + std::to_string(year));
  return static_cast<double>(dayNumber(year, month, day));
}

YearMonthDay DecodeDate(DateTime date) {
  const double day = std::trunc(date);
  // Written as a negation so that NaN, which fails both comparisons, is refused too; infinities
  // and huge values must not reach the integer cast.
  if (!(day >= kFirstDay && day <= kLastDay))
    throw DateError("Date out of range: day number " + numberText(date));
  return civilFromDays(static_cast<std::int64_t>(day) - kDaysFrom1970To1899_12_30);
}

std::string DateToText(DateTime date) {
  const YearMonthDay parts = DecodeDate(date);
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", parts.day, parts.month, parts.year);
  return buffer;
}

DateTime TextToDate(std::string_view text) {
  std::string_view rest = trimBlanks(text);
  int day = 0;
  int month = 0;
  int year = 0;
  if (!readNumber(rest, 1, 2, day) || !readSeparator(rest) || !readNumber(rest, 1, 2, month) ||
      !readSeparator(rest) || !readNumber(rest, 4, 4, year) || !rest.empty())
    throw DateError("'" + std::string(text) + "' is not a valid date");
  // Replaces the message about parts with one quoting the caller's text.
  try {
    return EncodeDate(year, month, day);
  } catch (const DateError&) {
    throw DateError("'" + std::string(text) + "' is not a valid date");
  }
}

DateTime EncodeTime(int hour, int minute, int second) {
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
    throw DateError("Invalid time: " + std::to_string(hour) + ":" + std::to_string(minute) + ":" +
                    std::to_string(second));
  return (hour * 3600 + minute * 60 + second) / kSecondsPerDay;
}

std::string TimeToText(DateTime dateTime) {
  if (!std::isfinite(dateTime)) throw DateError("Invalid time: " + numberText(dateTime));
  const double fraction = std::fabs(dateTime - std::trunc(dateTime));
  // Rounding to milliseconds first absorbs float error that could otherwise turn 14:03:27 into
  // 14:03:26. The cap holds 0.99999999999, which rounds to 86400000, at 23:59:59.
  const std::int64_t milliseconds =
      std::min(static_cast<std::int64_t>(std::llround(fraction * kMillisecondsPerDay)),
               kMillisecondsPerDay - 1);
  const int seconds = static_cast<int>(milliseconds / 1000);
  return twoDigits(seconds / 3600) + ":" + twoDigits(seconds / 60 % 60) + ":" +
         twoDigits(seconds % 60);
}

DateTime Today(const platform::Clock& clock) {
  const platform::CalendarDate date = clock.now().date;
  return EncodeDate(date.year, date.month, date.day);
}

DateTime Now(const platform::Clock& clock) {
  // One reading serves both halves; two could fall either side of midnight.
  const platform::LocalDateTime now = clock.now();
  return EncodeDate(now.date.year, now.date.month, now.date.day) +
         EncodeTime(now.time.hour, now.time.minute, now.time.second);
}

}  // namespace dorven
