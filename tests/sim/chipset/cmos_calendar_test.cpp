// SPDX-License-Identifier: BSD-2-Clause-Patent
// The CMOS clock's time keeping against std::chrono's calendar.
#include <chrono>
#include <gtest/gtest.h>

#include "platform/registers/rtc_registers.h"
#include "sim/machine/machine.h"

namespace {

using namespace std::chrono;
using sim::kSecond;

// Checks that the simulated CMOS clock, driven only by advancing the virtual clock, keeps the same
// time as std::chrono. Each test presets the registers, advances the clock and reads the result
// with Time, which decodes the registers, or Peek, which gives a raw byte. Later tests start from
// contents that are no valid time and follow how they carry, stay put or wait for the clock to be
// restarted.
struct Mode {
  const char* Name;
  bool Binary;
  bool Hour24;
};

constexpr Mode kModes[] = {
    {"BCD 24-hour", false, true},
    {"binary 24-hour", true, true},
    {"BCD 12-hour", false, false},
    {"binary 12-hour", true, false},
};

struct Rollover {
  const char* Name;
  sys_seconds Start;
  uint64_t Seconds;
};

// The one-second entries each cross a single boundary; the longer ones cross several. 22:58:30
// plus 3700 s is 00:00:10 on 2 June. From 1 March 2095, 3653 days lead to 2 March 2105, since 2100
// has no leap day and the ten years hold just 3652 days.
const Rollover kRollovers[] = {
    {"midnight of 31 December", sys_days(2023y / December / 31) + 23h + 59min + 59s, 1},
    {"century carry", sys_days(2099y / December / 31) + 23h + 59min + 59s, 1},
    {"into 2000", sys_days(1999y / December / 31) + 23h + 59min + 58s, 3},
    {"leap day", sys_days(2024y / February / 28) + 23h + 59min + 59s, 1},
    {"past a leap day", sys_days(2024y / February / 29) + 23h + 59min + 59s, 1},
    {"no leap day in 2023", sys_days(2023y / February / 28) + 23h + 59min + 59s, 1},
    {"no leap day in 2100", sys_days(2100y / February / 28) + 23h + 59min + 59s, 1},
    {"leap day of 2000", sys_days(2000y / February / 28) + 23h + 59min + 59s, 1},
    {"30-day month", sys_days(2024y / April / 30) + 23h + 59min + 59s, 1},
    {"noon in 12-hour mode", sys_days(2024y / June / 1) + 11h + 59min + 59s, 1},
    {"an hour and a bit", sys_days(2024y / June / 1) + 22h + 58min + 30s, 3700},
    {"forty days", sys_days(2023y / December / 20) + 5h + 6min + 7s, 40 * 86400 + 13},
    {"ten years", sys_days(2095y / March / 1) + 1h, 3653ull * 86400},
};

TEST(CmosCalendar, AdvancesWithTheVirtualClockAsTheCalendarDoes) {
  for (const Mode& M : kModes) {
    for (const Rollover& R : kRollovers) {
      SCOPED_TRACE(std::string(M.Name) + ", " + R.Name);
      sim::Machine Machine;
      Machine.cmos.PresetMode(M.Binary, M.Hour24);
      Machine.cmos.SetTime(R.Start);
      Machine.clock.Advance(R.Seconds * kSecond);

      const sys_seconds Expected = R.Start + seconds(R.Seconds);
      EXPECT_EQ(Machine.cmos.Time(), Expected);
      // c_encoding gives 0 for Sunday and the register holds 1, hence the added 1.
      const auto Weekday = weekday(floor<days>(Expected)).c_encoding() + 1;
      const uint8_t WeekdayByte = Machine.cmos.Peek(RTC_DAY_OF_WEEK);
      EXPECT_EQ(WeekdayByte, Weekday); // 1 to 7 reads the same in BCD and binary
    }
  }
}

TEST(CmosCalendar, CountsWholeSecondsOnly) {
  sim::Machine Machine;
  const sys_seconds Start = sys_days(2024y / May / 5) + 10h;
  Machine.cmos.SetTime(Start);
  // One tick short of a second must change nothing, and the single tick after it completes the
  // update.
  Machine.clock.Advance(kSecond - 1);
  EXPECT_EQ(Machine.cmos.Time(), Start);
  Machine.clock.Advance(1);
  EXPECT_EQ(Machine.cmos.Time(), Start + 1s);
}

TEST(CmosCalendar, WeekdayRegisterCountsOnFromWhatItHeld) {
  sim::Machine Machine;
  Machine.cmos.SetTime(sys_days(2024y / May / 5) + 23h + 59min + 59s);
  // The register is a counter of its own and is not worked out from the date: 7 wraps to 1 at
  // midnight, where the true Monday would be 2, and three more days give 4.
  Machine.cmos.Poke(RTC_DAY_OF_WEEK, 7); // wrong: 5 May 2024 is a Sunday
  Machine.clock.Advance(kSecond);
  EXPECT_EQ(Machine.cmos.Peek(RTC_DAY_OF_WEEK), 1);
  Machine.clock.Advance(3 * 86400 * kSecond);
  EXPECT_EQ(Machine.cmos.Peek(RTC_DAY_OF_WEEK), 4);
}

// Bytes overwrites part of a new machine's clock, which otherwise stands at midnight on 1 January
// 2000; Expected is the time after Seconds more seconds.
struct Corruption {
  const char* Name;
  std::vector<std::pair<uint8_t, uint8_t>> Bytes; // BCD 24-hour clock
  uint64_t Seconds;
  sys_seconds Expected;
};

TEST(CmosCalendar, InvalidContentsCarryIntoAValidTime) {
  // An out-of-range field rolls over at its next carry just as its highest valid value would. Hour
  // 0x25 at 59:59 becomes hour 0 of the next day, and month 0x13 on day 31 becomes January of the
  // next year.
  const std::vector<Corruption> Cases = {
      {"hour 0x25",
       {{RTC_HOURS, 0x25}, {RTC_MINUTES, 0x59}, {RTC_SECONDS, 0x59}},
       1,
       sys_days(2000y / January / 2)},
      {"30 February",
       {{RTC_MONTH, 0x02},
        {RTC_DAY_OF_MONTH, 0x30},
        {RTC_HOURS, 0x23},
        {RTC_MINUTES, 0x59},
        {RTC_SECONDS, 0x59}},
       1,
       sys_days(2000y / March / 1)},
      {"seconds 0x5A", {{RTC_SECONDS, 0x5A}}, 1, sys_days(2000y / January / 1) + 1min},
      {"month 0x13",
       {{RTC_MONTH, 0x13},
        {RTC_DAY_OF_MONTH, 0x31},
        {RTC_HOURS, 0x23},
        {RTC_MINUTES, 0x59},
        {RTC_SECONDS, 0x59}},
       1,
       sys_days(2001y / January / 1)},
      {"0xFF everywhere",
       {{RTC_SECONDS, 0xFF},
        {RTC_MINUTES, 0xFF},
        {RTC_HOURS, 0xFF},
        {RTC_DAY_OF_WEEK, 0xFF},
        {RTC_DAY_OF_MONTH, 0xFF},
        {RTC_MONTH, 0xFF},
        {RTC_YEAR, 0xFF},
        {RTC_CENTURY, 0xFF}},
       1,
       sys_days(year(0) / January / 1)},
  };
  for (const Corruption& C : Cases) {
    SCOPED_TRACE(C.Name);
    sim::Machine Machine;
    for (const auto& [Index, Value] : C.Bytes) {
      Machine.cmos.Poke(Index, Value);
    }
    // Time gives no value while a field is invalid, and a valid one again once the carry has
    // repaired it.
    EXPECT_EQ(Machine.cmos.Time(), std::nullopt);
    Machine.clock.Advance(C.Seconds * kSecond);
    EXPECT_EQ(Machine.cmos.Time(), C.Expected);
  }
}

TEST(CmosCalendar, InvalidBytesThatDoNotCarryStayAsWritten) {
  sim::Machine Machine;
  Machine.cmos.Poke(RTC_DAY_OF_MONTH, 0x3A);
  // 90 seconds from midnight is 00:01:30, which never reaches the day register, so 0x3A stays. The
  // seconds read 0x30 because the clock is in BCD.
  Machine.clock.Advance(90 * kSecond);
  EXPECT_EQ(Machine.cmos.Peek(RTC_DAY_OF_MONTH), 0x3A);
  EXPECT_EQ(Machine.cmos.Peek(RTC_MINUTES), 0x01);
  EXPECT_EQ(Machine.cmos.Peek(RTC_SECONDS), 0x30);
}

TEST(CmosCalendar, BatteryLossStopsTheClockUntilItIsStartedAgain) {
  sim::Machine Machine;
  Machine.cmos.LoseBattery();
  // With every register at 0xFF the SET bit in status B is on as well, so these five seconds must
  // leave the bytes alone.
  Machine.clock.Advance(5 * kSecond);
  for (uint8_t Index = 0; Index < 0x80; ++Index) {
    ASSERT_EQ(Machine.cmos.Peek(Index), 0xFF) << int{Index};
  }
  EXPECT_EQ(Machine.cmos.PeekExtended(0x9F), 0xFF);

  // Writing just the 24-hour bit clears SET and selects BCD; the default in status A then sets the
  // divider running. The single update that follows carries all the 0xFF fields over to midnight
  // on 1 January of year 0.
  Machine.cmos.Poke(RTC_STATUS_B, RTC_STATUS_B_24HR);
  Machine.cmos.Poke(RTC_STATUS_A, RTC_STATUS_A_DEFAULT);
  Machine.clock.Advance(kSecond);
  EXPECT_EQ(Machine.cmos.Time(), sys_days(year(0) / January / 1));
}

} // namespace
