#include "common/Procsfx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "platform/ProgramPath.h"

namespace dorven {
namespace {

TEST(CapitaliseWords, FollowsTheRuleIncludingItsOddCases) {
  struct Case {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", ""},
      {"mr", "MR"},
      {"mr.", "MR."},                       // three characters: the full stop stays
      {" a.", " A."},                       // three characters: not trimmed either
      {"JOHN SMITH", "John Smith"},
      {"st. john's road.", "St. John's Road"},
      {"mcdonald", "Mcdonald"},
      {"O'BRIEN-JONES", "O'brien-jones"},
      {"a b c", "A B C"},
      {"john  smith", "John  Smith"},
      {"abc...", "Abc"},
      {" john", "john"},                    // trimmed after the first letter was raised
      {"abc .", "Abc "},                    // the full stop after a blank goes, the blank stays
      {"    ", ""},
      {"a......", "A."},                    // at most n - 2 trailing full stops go
      {"\tjohn smith\r\n", "john Smith"},   // control characters are trimmed like blanks
      {"\xE9t\xC9 caf\xC9", "\xE9t\xC9 Caf\xC9"},  // only a-z and A-Z change case
      {"ab c", "Ab C"},                     // the blank at n - 1 raises the last letter
  };
  for (const Case& c : cases)
    EXPECT_EQ(CapitaliseWords(c.text), c.expected) << "text: '" << c.text << "'";
}

TEST(CapitaliseWords, KeepsAtMost51Characters) {
  EXPECT_EQ(CapitaliseWords(std::string(60, 'x')), "X" + std::string(50, 'x'));
  // The cut comes before the trimming: trailing blanks inside the 51 go too.
  EXPECT_EQ(CapitaliseWords(std::string(40, 'y') + std::string(20, ' ') + "zzz"),
            "Y" + std::string(39, 'y'));
}

TEST(ExeFolderOf, CutsTheProgramPathAfterItsLastSeparator) {
  struct Case {
    const char* path;
    const char* expected;
  } cases[] = {
      {"C:\\Tools\\Tool.exe", "C:\\Tools\\"},
      {"C:\\Tool.exe", "C:\\"},
      {"C:Tool.exe", "C:"},
      {"\\\\server\\share\\Tool.exe", "\\\\server\\share\\"},
      {"C:\\Tools\\", "C:\\Tools\\"},
      {"Tool.exe", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExeFolderOf(c.path), c.expected) << c.path;
}

TEST(ExeFolder, TurnsTheRunningProgramsHostPathIntoADrivePathFolder) {
  std::filesystem::path seen;
  std::string folder = ExeFolder([&](const std::filesystem::path& host) {
    seen = host;
    return std::string("C:\\Tools\\Tool.exe");
  });
  EXPECT_EQ(folder, "C:\\Tools\\");
  EXPECT_EQ(seen, platform::programPath());
  EXPECT_EQ(seen.stem(), "common_tests");  // common_tests.exe on Windows
}

TEST(ExeFolder, PassesOnTheConvertersFailure) {
  auto failing = [](const std::filesystem::path&) -> std::string {
    throw std::runtime_error("no drive holds it");
  };
  EXPECT_THROW(ExeFolder(failing), std::runtime_error);
}

class FakeSession final : public NetFileSource {
 public:
  explicit FakeSession(std::string folder) : folder_(std::move(folder)) {}
  std::string netFileDir() const override { return folder_; }

 private:
  std::string folder_;
};

TEST(NetFileFolder, EndsInExactlyTheOneBackslashItNeeds) {
  struct Case {
    const char* folder;
    const char* expected;
  } cases[] = {
      {"C:\\Net", "C:\\Net\\"},
      {"C:\\Net\\", "C:\\Net\\"},
      {"C:\\", "C:\\"},
      {"", "\\"},
      {"C:\\Net/", "C:\\Net/\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(NetFileFolder(FakeSession(c.folder)), c.expected) << c.folder;
}

// Expected values come from exact rational arithmetic; the comments say where
// a plain double product, or an exact product divided by 100 after first being
// turned into a double, goes wrong.
TEST(RoundToPence, RoundsTheExactProductHalvesToEven) {
  struct Case {
    double value;
    double expected;
  } cases[] = {
      {2.675, 2.67},     // just below 2.675; a double product rounds up to 267.5
      {1.005, 1.00},
      {0.005, 0.01},     // just above; a double product rounds to 0.5 exactly
      {12.345, 12.35},
      {0.125, 0.12},     // exact halves go to the even neighbour
      {0.375, 0.38},
      {-0.125, -0.12},
      {0.01, 0.01},
      {-0.01, -0.01},
      {-0.005, -0.01},
      {0.004999, 0.0},
      {0.015, 0.01},
      {0.025, 0.03},
      {0.0, 0.0},
      {5e-324, 0.0},
      {-54.8689694, -54.87},
      {110.115, 110.11},
      {-1310.955, -1310.95},
      {-25797.665, -25797.67},
      {-55267440.235, -55267440.23},
      {551883394941.715, 551883394941.71},
      {8500345528782.485, 8500345528782.49},
      {-12204954129822.006, -12204954129822.01},
      // Above 2^53 pence: the whole number must be divided exactly, not via a double.
      {1458261263340306.8, 1458261263340306.8},
      {-965906091764430.0, -965906091764430.0},
      {4385921798890600.0, 4385921798890600.0},
      {2883626614577000.0, 2883626614577000.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoundToPence(c.value), c.expected) << std::hexfloat << c.value;
}

TEST(RoundToPence, GivesZeroOutsideTheSigned64BitRangeAndForNonNumbers) {
  struct Case {
    double value;
    double expected;
  } cases[] = {
      {1e20, 0.0},
      {-1e20, 0.0},
      // The doubles either side of 2^63 / 100: the lower one's pence fit.
      {92233720368547744.0, 92233720368547744.0},
      {92233720368547760.0, 0.0},  // its product rounds to 2^63 exactly; the rest tips it over
      {-92233720368547744.0, -92233720368547744.0},
      {-92233720368547760.0, 0.0},
      {std::numeric_limits<double>::max(), 0.0},
      {std::numeric_limits<double>::infinity(), 0.0},
      {-std::numeric_limits<double>::infinity(), 0.0},
      {std::numeric_limits<double>::quiet_NaN(), 0.0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoundToPence(c.value), c.expected) << std::hexfloat << c.value;
}

TEST(RoundToPence, AgreesWithTheSimpleFormWhereThatIsExact) {
  // Whole pence below 2^53 are doubles, and the product of a whole-pence value
  // built from them rounds back to itself.
  for (long long pence : {1LL, -1LL, 99LL, 12345LL, -987654321LL, 9007199254740991LL}) {
    const double value = static_cast<double>(pence) / 100.0;
    EXPECT_EQ(RoundToPence(value), value) << pence;
    EXPECT_EQ(RoundToPence(RoundToPence(value)), RoundToPence(value)) << pence;
  }
}

TEST(MonthBoundaries, FirstDayOfNextMonthAndLastDayOfMonth) {
  struct Case {
    const char* date;
    const char* firstOfNext;
    const char* lastOfMonth;
  } cases[] = {
      {"15/02/2016", "01/03/2016", "29/02/2016"},
      {"15/02/2015", "01/03/2015", "28/02/2015"},
      {"15/02/1900", "01/03/1900", "28/02/1900"},
      {"15/02/2000", "01/03/2000", "29/02/2000"},
      {"31/12/2016", "01/01/2017", "31/12/2016"},
      {"01/03/2016", "01/04/2016", "31/03/2016"},
      {"31/01/2016", "01/02/2016", "31/01/2016"},
      {"01/01/0001", "01/02/0001", "31/01/0001"},
      {"30/11/9999", "01/12/9999", "30/11/9999"},
  };
  for (const Case& c : cases) {
    const DateTime date = TextToDate(c.date);
    EXPECT_EQ(DateToText(FirstDayOfNextMonth(date)), c.firstOfNext) << c.date;
    EXPECT_EQ(DateToText(LastDayOfMonth(date)), c.lastOfMonth) << c.date;
  }
}

TEST(MonthBoundaries, IgnoreTheTimeOfDay) {
  const DateTime date = TextToDate("15/02/2016") + 0.75;
  EXPECT_EQ(LastDayOfMonth(date), TextToDate("29/02/2016"));
  EXPECT_EQ(FirstDayOfNextMonth(date), TextToDate("01/03/2016"));
}

TEST(MonthBoundaries, FailWithADateErrorInDecember9999AndOutOfRange) {
  for (const char* date : {"01/12/9999", "31/12/9999"}) {
    EXPECT_THROW(FirstDayOfNextMonth(TextToDate(date)), DateError) << date;
    EXPECT_THROW(LastDayOfMonth(TextToDate(date)), DateError) << date;
  }
  EXPECT_THROW(LastDayOfMonth(TextToDate("31/12/9999") + 1), DateError);
  EXPECT_THROW(LastDayOfMonth(std::nan("")), DateError);
}

}  // namespace
}  // namespace dorven
