// SPDX-License-Identifier: BSD-2-Clause-Patent
// The validation of time records and the day-of-week rule: pure functions, tested without the
// machine, the weekday rule against std::chrono's calendar as an independent oracle.
#include <chrono>
#include <cstdint>

#include <gtest/gtest.h>

#include "rtc/time_validation.h"
#include "rtc_test_support.h"
#include "tests/support/case_printer.h"

namespace {

using test_support::Efi;
using test_support::WithNanosecond;

// Checks IsTimeValid and RtcDayOfWeek on EFI_TIME records built in memory, with no simulated
// machine. A table of hand-picked records probes both sides of each field's limit, and a loop over
// chosen years compares month lengths with std::chrono. The weekday rule is tested on a few known
// dates and then on the whole span from RTC_MIN_YEAR to RTC_MAX_YEAR. The PrintTo overloads serve
// failure messages and do not affect a verdict.
struct ValidityCase {
  const char* Name;
  EFI_TIME Time;
  bool Valid;
};

void PrintTo(const ValidityCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name).Field("Time", Case.Time).Field("Valid", Case.Valid);
}

// Time is a by-value copy, so the caller's record is untouched. One value goes into all three
// fields, which lets a single case show that none of them takes part in the check.
EFI_TIME WithDaylightAndPads(EFI_TIME Time, uint8_t Value) {
  Time.Daylight = Value;
  Time.Pad1 = Value;
  Time.Pad2 = Value;
  return Time;
}

// Limits come in neighbouring pairs, so an off-by-one in a comparison fails one of the two: 1440
// passes and 1441 fails. The time zone also accepts 2047, the unspecified value, although it lies
// outside -1440 to 1440; 2046 and 2048 show that it is a single exception and not a wider range.
const ValidityCase kValidityCases[] = {
    {"LeapDay2000", Efi(2000, 2, 29), true},
    {"LeapDay2024", Efi(2024, 2, 29), true},
    {"NoLeapDayIn2100", Efi(2100, 2, 29), false},
    {"NoLeapDayIn2023", Efi(2023, 2, 29), false},
    {"Feb28Of2023", Efi(2023, 2, 28), true},
    {"Year1997", Efi(1997, 6, 1), false},
    {"Year1998", Efi(1998, 1, 1), true},
    {"Year9999", Efi(9999, 12, 31), true},
    {"Year10000", Efi(10000, 1, 1), false},
    {"Year0", Efi(0, 1, 1), false},
    {"April31", Efi(2023, 4, 31), false},
    {"December31", Efi(2023, 12, 31), true},
    {"Month0", Efi(2023, 0, 1), false},
    {"Month13", Efi(2023, 13, 1), false},
    {"Day0", Efi(2023, 1, 0), false},
    {"Day32", Efi(2023, 1, 32), false},
    {"Hour23", Efi(2023, 1, 1, 23, 59, 59), true},
    {"Hour24", Efi(2023, 1, 1, 24), false},
    {"Minute60", Efi(2023, 1, 1, 0, 60), false},
    {"Second60", Efi(2023, 1, 1, 0, 0, 60), false},
    {"Nanosecond999999999", WithNanosecond(Efi(2023, 1, 1), 999999999), true},
    {"Nanosecond1000000000", WithNanosecond(Efi(2023, 1, 1), 1000000000), false},
    {"TimeZoneMinus1440", Efi(2023, 1, 1, 0, 0, 0, -1440), true},
    {"TimeZone1440", Efi(2023, 1, 1, 0, 0, 0, 1440), true},
    {"TimeZoneUnspecified", Efi(2023, 1, 1, 0, 0, 0, 2047), true},
    {"TimeZoneMinus1441", Efi(2023, 1, 1, 0, 0, 0, -1441), false},
    {"TimeZone1441", Efi(2023, 1, 1, 0, 0, 0, 1441), false},
    {"TimeZone2046", Efi(2023, 1, 1, 0, 0, 0, 2046), false},
    {"TimeZone2048", Efi(2023, 1, 1, 0, 0, 0, 2048), false},
    {"DaylightAndPadsUntested", WithDaylightAndPads(Efi(2023, 1, 1), 0xFF), true},
};

class TimeValidity : public testing::TestWithParam<ValidityCase> {};

TEST_P(TimeValidity, AcceptsExactlyTheValidRecords) {
  const ValidityCase& Case = GetParam();
  EXPECT_EQ(IsTimeValid(&Case.Time), Case.Valid ? TRUE : FALSE);
}

// The generator turns Name into part of the test's name, so names in the table must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Records, TimeValidity, testing::ValuesIn(kValidityCases),
                         [](const auto& Info) { return std::string(Info.param.Name); });

// Every day of every month of the leap-year cycle's interesting years: the day after the last
// valid one must fail, so the month table and the leap rule are checked together.
TEST(TimeValidity, LastDayOfEveryMonthAgreesWithTheCalendar) {
  // 2000 and 2400 are leap years by the 400 rule, 2100 is not by the 100 rule, 2024 is an ordinary
  // leap year and 2023 a common one; 1998 and 9999 are the ends of the valid range.
  for (int Year : {1998, 2000, 2023, 2024, 2100, 2400, 9999}) {
    for (unsigned Month = 1; Month <= 12; ++Month) {
      const std::chrono::year_month_day_last Last{std::chrono::year{Year} /
                                                  std::chrono::month{Month} / std::chrono::last};
      // std::chrono::day converts to unsigned only explicitly, hence the two casts.
      const auto LastDay = static_cast<uint8_t>(static_cast<unsigned>(Last.day()));
      const EFI_TIME InMonth =
          Efi(static_cast<uint16_t>(Year), static_cast<uint8_t>(Month), LastDay);
      // The sum is at most 32, so it fits the byte. For February 2100 LastDay is 28 and the record
      // tested here is the 29th.
      const EFI_TIME PastMonth = Efi(static_cast<uint16_t>(Year), static_cast<uint8_t>(Month),
                                     static_cast<uint8_t>(LastDay + 1));
      // A uint8_t would be streamed as a character, so it is widened to int for the message;
      // LastDay + 1 is already an int.
      EXPECT_TRUE(IsTimeValid(&InMonth)) << Year << "-" << Month << "-" << int{LastDay};
      EXPECT_FALSE(IsTimeValid(&PastMonth)) << Year << "-" << Month << "-" << LastDay + 1;
    }
  }
}

// Register is the expected clock value, from 1 for Sunday to 7 for Saturday.
struct WeekdayCase {
  EFI_TIME Date;
  uint8_t Register;
};

void PrintTo(const WeekdayCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, "WeekdayCase")
      .Field("Date", Case.Date)
      .Field("Register", Case.Register);
}

TEST(RtcDayOfWeek, KnownDatesGiveTheClockRegisterValue) {
  // Calendar facts, the same on every board.
  const WeekdayCase Cases[] = {
      {Efi(2022, 1, 1), 7},   // Saturday
      {Efi(2024, 2, 29), 5},  // Thursday
      {Efi(2000, 3, 1), 4},   // Wednesday
      {Efi(1998, 1, 1), 5},   // Thursday
      {Efi(9999, 12, 31), 6}, // Friday
  };
  for (const WeekdayCase& Case : Cases) {
    EXPECT_EQ(RtcDayOfWeek(&Case.Date), Case.Register) << testing::PrintToString(Case);
  }
}

// Every date from the first valid year to the last, against the standard library's calendar.
TEST(RtcDayOfWeek, EveryValidDateMatchesTheCalendar) {
  using namespace std::chrono;
  const sys_days First = year{RTC_MIN_YEAR} / January / 1;
  const sys_days Last = year{RTC_MAX_YEAR} / December / 31;
  // The bound is inclusive, so 31 December of the last year is tested too. The assertions in the
  // body are fatal: the first wrong date ends the walk instead of flooding the log with its
  // successors.
  for (sys_days Day = First; Day <= Last; Day += days{1}) {
    const year_month_day Date{Day};
    const EFI_TIME Time = Efi(static_cast<uint16_t>(static_cast<int>(Date.year())),
                              static_cast<uint8_t>(static_cast<unsigned>(Date.month())),
                              static_cast<uint8_t>(static_cast<unsigned>(Date.day())));
    ASSERT_TRUE(IsTimeValid(&Time));
    // weekday::c_encoding counts 0 = Sunday, the clock register 1 = Sunday.
    ASSERT_EQ(RtcDayOfWeek(&Time), weekday{Day}.c_encoding() + 1)
        << Time.Year << "-" << int{Time.Month} << "-" << int{Time.Day};
  }
}

} // namespace
