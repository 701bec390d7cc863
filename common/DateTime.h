#pragma once
// The one date type of the program: a day number in a 64-bit float, day 0
// being 30/12/1899, any fraction the time of day. Dates run from 01/01/0001 to
// 31/12/9999 in the proleptic Gregorian calendar. Text forms are fixed
// ("dd/mm/yyyy", "hh:mm:ss") and never depend on the locale.

#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Clock.h"

namespace dorven {

using DateTime = double;

// A date outside the valid range, or a text or parts that name no date.
class DateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct YearMonthDay {
  int year;
  int month;
  int day;
};

// The day number of a calendar date; throws DateError for parts that name no
// date in range (month 13, 30 February, year 10000, ...).
DateTime EncodeDate(int year, int month, int day);

// The calendar date of a day number; the time of day is ignored (the whole
// part counts, toward zero). Throws DateError outside the valid range.
YearMonthDay DecodeDate(DateTime date);

// "dd/mm/yyyy". Throws DateError outside the valid range.
std::string DateToText(DateTime date);

// Reads "d/m/yyyy" with one or two digits for day and month and four for the
// year, blanks around it allowed; throws DateError for anything else.
DateTime TextToDate(std::string_view text);

// The fraction of a day that hour:minute:second is; throws DateError out of range.
DateTime EncodeTime(int hour, int minute, int second);

// The time of day of a date as "hh:mm:ss" on a 24-hour clock: rounded to the
// millisecond, then cut to the second (never up into the next day). Throws
// DateError for a value that is not a finite number.
std::string TimeToText(DateTime dateTime);

// Today's date (whole day) and the current moment, read from clock.
DateTime Today(const platform::Clock& clock);
DateTime Now(const platform::Clock& clock);

}  // namespace dorven
