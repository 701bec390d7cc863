/*
 * Checks the date conversions against fixed day numbers and a separate calendar walk, then the
 * refusals, the text forms and the times of day. A fake clock with a set moment makes the results
 * of Today and Now exact; one test reads the system clock and checks only that its moment is
 * plausible. The tests share no state, so their order does not matter.
 */
#include "common/DateTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dorven {
namespace {

// Day 61 for 01/03/1900 holds only if 1900 is no leap year: 01/01/1900 is day 2, and 31 + 28 days
// follow.
TEST(DateTime, DayNumbersOfKnownDates) {
  struct Case {
    int year, month, day;
    double number;
  } cases[] = {
      {1899, 12, 30, 0},     {1899, 12, 31, 1},   {1899, 12, 29, -1},  {1900, 1, 1, 2},
      {1900, 3, 1, 61},      {2000, 1, 1, 36526}, {2016, 2, 29, 42429}, {1970, 1, 1, 25569},
      {1, 1, 1, -693593},    {9999, 12, 31, 2958465},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeDate(c.year, c.month, c.day), c.number) << c.year << "-" << c.month << "-" << c.day;
    const YearMonthDay parts = DecodeDate(c.number);
    EXPECT_EQ(parts.year, c.year);
    EXPECT_EQ(parts.month, c.month);
    EXPECT_EQ(parts.day, c.day);
  }
}

TEST(DateTime, EveryDayOfTheRangeRoundTripsInOrder) {
  // Compared against a plain day-by-day calendar walk.
  int year = 1, month = 1, day = 1;
  // Has its own leap rule and month table, so a slip in the tested helpers shows up instead of
  // being repeated here.
  auto daysIn = [](int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    return m == 2 && leap ? 29 : days[m - 1];
  };
  for (double number = -693593; number <= 2958465; ++number) {
    const YearMonthDay parts = DecodeDate(number);
    // ASSERT stops at the first wrong day; EXPECT could report up to 3652059 of them.
    ASSERT_TRUE(parts.year == year && parts.month == month && parts.day == day) << number;
    ASSERT_EQ(EncodeDate(year, month, day), number);
    if (++day > daysIn(year, month)) {
      day = 1;
      if (++month > 12) month = 1, ++year;
    }
  }
}

TEST(DateTime, InvalidPartsAndOutOfRangeNumbersAreDateErrors) {
  // 1900 divides by 100 but not by 400, so its 29 February is refused just as in 2015.
  struct Parts {
    int year, month, day;
  } invalid[] = {{0, 12, 31}, {10000, 1, 1}, {2016, 0, 1}, {2016, 13, 1}, {2016, 1, 0},
                 {2016, 1, 32}, {2015, 2, 29}, {1900, 2, 29}, {2016, 4, 31}};
  for (const Parts& p : invalid)
    EXPECT_THROW(EncodeDate(p.year, p.month, p.day), DateError) << p.year << "-" << p.month << "-" << p.day;
  // One day past each end, then values that must be refused before any cast to an integer.
  for (double number : {-693594.0, 2958466.0, std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(), 1e300})
    EXPECT_THROW(DecodeDate(number), DateError) << number;
}

TEST(DateTime, TimeOfDayIsIgnoredByDecodingTowardZero) {
  const YearMonthDay later = DecodeDate(42429.99);
  EXPECT_EQ(later.day, 29);
  // Truncation gives day -1; rounding down would give -2, the 28th.
  const YearMonthDay before1899 = DecodeDate(-1.25);  // 29/12/1899 06:00
  EXPECT_EQ(before1899.day, 29);
  EXPECT_EQ(TimeToText(-1.25), "06:00:00");
}

TEST(DateTime, TextFormsOfDates) {
  EXPECT_EQ(DateToText(EncodeDate(2016, 3, 4)), "04/03/2016");
  EXPECT_EQ(DateToText(EncodeDate(1, 1, 1)), "01/01/0001");
  EXPECT_EQ(DateToText(EncodeDate(9999, 12, 31)), "31/12/9999");
  // Rounding to the nearest day would show 05/03/2016.
  EXPECT_EQ(DateToText(EncodeDate(2016, 3, 4) + 0.9), "04/03/2016");
  EXPECT_THROW(DateToText(2958466), DateError);
}

TEST(DateTime, ParsingDateTexts) {
  struct Good {
    const char* text;
    int year, month, day;
  } good[] = {{"04/03/2016", 2016, 3, 4}, {"4/3/2016", 2016, 3, 4}, {" 31/12/9999 ", 9999, 12, 31},
              {"01/01/0001", 1, 1, 1},    {"29/02/2000", 2000, 2, 29}};
  for (const Good& g : good) EXPECT_EQ(TextToDate(g.text), EncodeDate(g.year, g.month, g.day)) << g.text;

  // 31/04/2016, 29/02/2015, 00/01/2016 and 01/01/0000 have the right shape and fail only in
  // EncodeDate; the others fail while being read.
  for (const char* bad : {"", "04/03/16", "04-03-2016", "04/03/2016x", "004/03/2016", "4/3/02016",
                          "31/04/2016", "29/02/2015", "00/01/2016", "01/01/0000", "+4/03/2016",
                          "04/03/ 2016", "04.03.2016"})
    EXPECT_THROW(TextToDate(bad), DateError) << bad;
}

TEST(DateTime, DateErrorsNameWhatWasWrong) {
  try {
    // The shape is right, so EncodeDate raises the first error; its message names the parts, and
    // the text appears only because TextToDate rewrites it.
    TextToDate("31/04/2016");
    FAIL();
  } catch (const DateError& error) {
    EXPECT_NE(std::string(error.what()).find("31/04/2016"), std::string::npos) << error.what();
  }
}

TEST(DateTime, LongTimeForm) {
  struct Case {
    int hour, minute, second;
    const char* text;
  } cases[] = {{0, 0, 0, "00:00:00"}, {14, 3, 27, "14:03:27"}, {9, 5, 7, "09:05:07"},
               {23, 59, 59, "23:59:59"}, {12, 0, 0, "12:00:00"}};
  for (const Case& c : cases) {
    EXPECT_EQ(TimeToText(EncodeTime(c.hour, c.minute, c.second)), c.text);
    // A large day number leaves fewer bits for the fraction, so this leans on the millisecond
    // rounding in TimeToText.
    EXPECT_EQ(TimeToText(42429 + EncodeTime(c.hour, c.minute, c.second)), c.text);
  }
  EXPECT_EQ(TimeToText(0.99999999999), "23:59:59");  // never rounds into the next day
  // 999 milliseconds are cut, not rounded up to 00:00:01.
  EXPECT_EQ(TimeToText(42429 + 999.0 / 86400000), "00:00:00");
  EXPECT_THROW(TimeToText(std::numeric_limits<double>::quiet_NaN()), DateError);
  EXPECT_THROW(EncodeTime(24, 0, 0), DateError);
  EXPECT_THROW(EncodeTime(0, 60, 0), DateError);
}

// Returns the moment it was built with, however often it is asked.
class FixedClock final : public platform::Clock {
 public:
  explicit FixedClock(platform::LocalDateTime moment) : moment_(moment) {}
  platform::LocalDateTime now() const override { return moment_; }

 private:
  platform::LocalDateTime moment_;
};

TEST(DateTime, TodayAndNowFromAClock) {
  FixedClock clock({{2016, 2, 29}, {14, 3, 27}});
  EXPECT_EQ(Today(clock), 42429);
  EXPECT_EQ(DateToText(Now(clock)), "29/02/2016");
  EXPECT_EQ(TimeToText(Now(clock)), "14:03:27");
}

TEST(DateTime, SystemClockGivesAValidMoment) {
  const platform::LocalDateTime now = platform::systemClock().now();
  EXPECT_NO_THROW(EncodeDate(now.date.year, now.date.month, now.date.day));
  // EncodeTime refuses second 60, so a clock reporting one would fail here.
  EXPECT_NO_THROW(EncodeTime(now.time.hour, now.time.minute, now.time.second));
  EXPECT_GE(now.date.year, 2024);
}

}  // namespace
}  // namespace dorven
