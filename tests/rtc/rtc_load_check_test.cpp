// SPDX-License-Identifier: BSD-2-Clause-Patent
// The clock check at load, through the driver's entry: what it leaves alone, every repair
// case, the mode it forces, and that it runs before any service is published.
#include <gtest/gtest.h>

#include "platform/registers/cmos.h"
#include "platform/registers/rtc_registers.h"
#include "rtc/rtc_hooks.h"
#include "rtc/rtc_time_services.h"
#include "rtc_test_support.h"
#include "tests/support/board_expectations.h"
#include "tests/support/board_lists.h"
#include "tests/support/case_printer.h"

namespace rtc_test {
namespace {

using test_support::RepairDefaults;
using test_support::RepairedDate;
using test_support::RepairedTimeOfDay;

// A clock rate other than the driver's, so that a repair's write of status A shows.
constexpr uint8_t kOtherRate = 0x2F;

using Registers = std::vector<std::pair<uint8_t, uint8_t>>;

struct CheckCase {
  const char* Name;
  Registers Clock; // raw bytes over a clock at 2023-05-10 14:22:05
  bool ForceMark;
  std::optional<sys_seconds> After; // empty: no repair, the clock untouched
};

void PrintTo(const CheckCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Clock", Case.Clock)
      .Field("ForceMark", Case.ForceMark)
      .Field("After", Case.After);
}

Registers ClockBytes(uint8_t Century, uint8_t Year, uint8_t Month, uint8_t Day, uint8_t Hour,
                     uint8_t Minute, uint8_t Second) {
  return {{RTC_CENTURY, Century},  {RTC_YEAR, Year},  {RTC_MONTH, Month},
          {RTC_DAY_OF_MONTH, Day}, {RTC_HOURS, Hour}, {RTC_MINUTES, Minute},
          {RTC_SECONDS, Second}};
}

class LoadCheck : public RtcTest, public testing::WithParamInterface<CheckCase> {
protected:
  void Boot() {
    Cmos().SetTime(At(2023, 5, 10, 14, 22, 5));
    Cmos().Poke(RTC_STATUS_A, kOtherRate);
    for (const auto& [Index, Value] : GetParam().Clock) {
      Cmos().Poke(Index, Value);
    }
    Cmos().PokeExtended(CMOS_EXT_HEALTH_MARKER, GetParam().ForceMark ? CMOS_FORCE_REPAIR_MARK : 0);
    ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  }
};

TEST_P(LoadCheck, RepairsWithTheLeastChange) {
  if (GetParam().ForceMark) {
    SKIP_UNLESS_LISTED(test_support::CmosHealthHooks(), "CmosMarkerHook");
  }
  Store(u"EfiTime", TimeZoneBytes(-60, EFI_TIME_ADJUST_DAYLIGHT));
  ASSERT_NO_FATAL_FAILURE(Boot());
  const CheckCase& Case = GetParam();
  if (!Case.After) {
    EXPECT_TRUE(RegisterWrites().empty());
    EXPECT_EQ(Trace().Count(sim::PortWrites(CMOS_EXT_DATA.Port)), 0u);
    EXPECT_EQ(Cmos().Peek(RTC_STATUS_A), kOtherRate);
    EXPECT_EQ(Log().Count("SetVariable"), 0u);
    EXPECT_EQ(Cmos().Time(), At(2023, 5, 10, 14, 22, 5));
    return;
  }
  EXPECT_EQ(Cmos().Time(), *Case.After);
  EXPECT_EQ(Cmos().Peek(CMOS_REPAIR_MARKER), CMOS_REPAIR_MARK);
  EXPECT_EQ(Cmos().Peek(RTC_STATUS_A), RTC_STATUS_A_DEFAULT);
  EXPECT_EQ(Cmos().Peek(RTC_STATUS_B), RTC_STATUS_B_24HR);
  EXPECT_EQ(Stored(u"EfiTime"),
            TimeZoneBytes(BOARD_RTC_REPAIR_TIME_ZONE, BOARD_RTC_REPAIR_DAYLIGHT));
  // The marker goes to the index port whole, NMI mask clear, without masking interrupts.
  const std::vector<sim::Access> Index = Trace().Select(sim::PortWrites(CMOS_INDEX.Port));
  EXPECT_TRUE(std::any_of(Index.begin(), Index.end(), [](const sim::Access& A) {
    return A.Value == CMOS_REPAIR_MARKER && A.InterruptsEnabled;
  }));
  // The platform's mark is read, never written.
  EXPECT_EQ(Cmos().PeekExtended(CMOS_EXT_HEALTH_MARKER),
            Case.ForceMark ? CMOS_FORCE_REPAIR_MARK : 0);

  EFI_TIME Time = {};
  ASSERT_EQ(Rt()->GetTime(&Time, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Time.TimeZone, BOARD_RTC_REPAIR_TIME_ZONE);
  EXPECT_EQ(Time.Daylight, BOARD_RTC_REPAIR_DAYLIGHT);
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, LoadCheck,
    testing::Values(
        CheckCase{"ValidClockLeftAlone", {}, false, std::nullopt},
        CheckCase{"PlatformMarkResetsTheTimeOfDay", {}, true, RepairedTimeOfDay(2023, 5, 10)},
        CheckCase{"BatteryLostEverywhere", ClockBytes(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF),
                  false, RepairDefaults()},
        CheckCase{"BadDateKeepsTheTimeOfDay", ClockBytes(0x20, 0x23, 0x02, 0x30, 0x08, 0x15, 0),
                  false, RepairedDate(8, 15, 0)},
        CheckCase{"BadDateAndHour", ClockBytes(0x20, 0x23, 0x02, 0x30, 0x25, 0x15, 0), false,
                  RepairDefaults()},
        CheckCase{"Year1997", ClockBytes(0x19, 0x97, 0x06, 0x01, 0x08, 0x15, 0x30), false,
                  RepairedDate(8, 15, 30)},
        CheckCase{"BadTimeKeepsTheDate", ClockBytes(0x20, 0x23, 0x05, 0x10, 0x14, 0x60, 0x05),
                  false, RepairedTimeOfDay(2023, 5, 10)},
        // A nibble above 9 reads as 0, which would pass as a year, hour, minute or second:
        // the register is a bad part of the clock all the same. GetTime would report 2000
        // for the year; an hour of 0x3F would jump at the clock's next carry.
        CheckCase{"YearNotBcd", {{RTC_YEAR, 0x2C}}, false, RepairedDate(14, 22, 5)},
        CheckCase{"HourNotBcd", {{RTC_HOURS, 0x3F}}, false, RepairedTimeOfDay(2023, 5, 10)},
        CheckCase{"MinuteNotBcd", {{RTC_MINUTES, 0x4A}}, false, RepairedTimeOfDay(2023, 5, 10)},
        CheckCase{"SecondNotBcd", {{RTC_SECONDS, 0x0F}}, false, RepairedTimeOfDay(2023, 5, 10)},
        CheckCase{
            "YearAndHourNotBcd", {{RTC_YEAR, 0xA0}, {RTC_HOURS, 0x1E}}, false, RepairDefaults()}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The driver's force-repair hook, whatever the board lists: TRUE for the platform's mark alone,
// and the byte is only read.
TEST_F(RtcTest, MarkerHookAnswersTheForceRepairMarkAlone) {
  for (const uint8_t Byte :
       {uint8_t{0x00}, uint8_t{0x54}, uint8_t{0xD5}, uint8_t{0xFF}, CMOS_FORCE_REPAIR_MARK}) {
    SCOPED_TRACE(testing::Message() << "byte " << int{Byte});
    Cmos().PokeExtended(CMOS_EXT_HEALTH_MARKER, Byte);
    EXPECT_EQ(CmosMarkerHook(), Byte == CMOS_FORCE_REPAIR_MARK ? TRUE : FALSE);
    EXPECT_EQ(Cmos().PeekExtended(CMOS_EXT_HEALTH_MARKER), Byte);
  }
  EXPECT_EQ(Trace().Count(sim::PortWrites(CMOS_EXT_DATA.Port)), 0u);
}

struct ModeCase {
  const char* Name;
  bool Binary;
  bool Hour24;
  sys_seconds Before;
  sys_seconds After;
  uint8_t StatusB; // afterwards; every other bit was set before
};

void PrintTo(const ModeCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Binary", Case.Binary)
      .Field("Hour24", Case.Hour24)
      .Field("Before", Case.Before)
      .Field("After", Case.After)
      .Field("StatusB", Case.StatusB);
}

class LoadCheckMode : public RtcTest, public testing::WithParamInterface<ModeCase> {};

// A clock left in another mode is switched to 24-hour BCD before it is read, the other bits of
// status B kept but the update halt; its bytes are then read as BCD and validated like any
// other, and a repair leaves status B as the clock's re-initialisation does.
TEST_P(LoadCheckMode, ForcesTheModeBeforeReading) {
  Cmos().SetTime(GetParam().Before);
  Cmos().PresetMode(GetParam().Binary, GetParam().Hour24);
  Cmos().Poke(RTC_STATUS_B, Cmos().Peek(RTC_STATUS_B) | kStatusBOtherBits);
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  EXPECT_EQ(Cmos().Peek(RTC_STATUS_B), GetParam().StatusB);
  EXPECT_EQ(Cmos().Time(), GetParam().After);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LoadCheckMode,
    testing::Values(
        // Day 10 is 0x0A and hour 14 is 0x0E in binary, neither of them BCD: the date and
        // the time of day both go.
        ModeCase{"Binary", true, true, At(2023, 5, 10, 14, 22, 5), RepairDefaults(),
                 RTC_STATUS_B_24HR},
        // 2 p.m. is 0x82 in 12-hour BCD, hour 82: the date stays and the time goes.
        ModeCase{"TwelveHour", false, false, At(2023, 5, 10, 14, 22, 5),
                 RepairedTimeOfDay(2023, 5, 10), RTC_STATUS_B_24HR},
        // 9 a.m. is 0x09 in 12-hour BCD, the same as in 24-hour BCD: nothing to repair.
        ModeCase{"TwelveHourMorning", false, false, At(2023, 5, 10, 9, 22, 5),
                 At(2023, 5, 10, 9, 22, 5),
                 RTC_STATUS_B_24HR | (kStatusBOtherBits & ~RTC_STATUS_B_SET)}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A clock that lost its battery reads 0xFF everywhere, status B included: the repair leaves
// status B as the clock's re-initialisation does, so no alarm nobody set is reported and the
// clock raises no interrupt nobody asked for.
TEST_F(RtcTest, RepairAfterBatteryLossTurnsTheClocksInterruptsOff) {
  Cmos().LoseBattery();
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  EXPECT_EQ(Cmos().Peek(RTC_STATUS_B), RTC_STATUS_B_24HR);
  EXPECT_EQ(Cmos().Peek(RTC_STATUS_A), RTC_STATUS_A_DEFAULT);
  EXPECT_EQ(Cmos().Time(), RepairDefaults());

  BOOLEAN Enabled = TRUE;
  BOOLEAN Pending = TRUE;
  EFI_TIME Alarm = {};
  ASSERT_EQ(Rt()->GetWakeupTime(&Enabled, &Pending, &Alarm), EFI_SUCCESS);
  EXPECT_EQ(Enabled, FALSE);
  // Seconds of updates go by (and the alarm registers, 0xFF, match any time): the flags rise
  // but none of them raises the interrupt.
  P.machine.clock.Advance(3 * sim::kSecond);
  const uint8_t Flags = Cmos().Peek(RTC_STATUS_C);
  EXPECT_NE(Flags & RTC_STATUS_C_UF, 0);
  EXPECT_EQ(Flags & RTC_STATUS_C_IRQF, 0);
}

// A clock found with its updates halted (a write cut short by a power loss) would keep its
// time standing still for good, though the time reads valid: the check starts it again, and
// keeps every other bit of status B.
TEST_F(RtcTest, LoadCheckRestartsAHaltedClock) {
  Cmos().SetTime(At(2023, 5, 10, 14, 22, 5));
  Cmos().Poke(RTC_STATUS_B, kStatusBOtherBits | RTC_STATUS_B_24HR);
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  EXPECT_EQ(Cmos().Peek(RTC_STATUS_B), (kStatusBOtherBits & ~RTC_STATUS_B_SET) | RTC_STATUS_B_24HR);
  EXPECT_NE(Cmos().Peek(CMOS_REPAIR_MARKER), CMOS_REPAIR_MARK);
  P.machine.clock.Advance(3 * sim::kSecond);
  EXPECT_EQ(Cmos().Time(), At(2023, 5, 10, 14, 22, 8));
}

// The check runs inside the entry before anything is published: while it reads and repairs the
// clock, no time service is in the runtime table and no protocol is installed or reported.
TEST_F(RtcTest, LoadCheckRunsBeforeAnyServiceIsPublished) {
  // A valid date beside a minute the clock cannot hold: the check repairs the time of day.
  Cmos().SetTime(At(2023, 5, 10, 14, 22, 5));
  Cmos().Poke(RTC_MINUTES, 0x60);
  Store(u"EfiTime", TimeZoneBytes(-60, 0));
  EFI_RUNTIME_SERVICES* Table = P.firmware.PhysicalRuntimeServices();
  int ClockAccesses = 0;
  bool PublishedDuringCheck = false;
  P.machine.SetAccessHook([&](const sim::Access& A, uint64_t) {
    if (A.Kind == sim::AccessKind::Port && A.Address == CMOS_DATA.Port &&
        Log().Count("InstallProtocolInterface") == 0) {
      ++ClockAccesses;
      PublishedDuringCheck |= Table->GetTime == GetTime || Table->SetTime == SetTime;
    }
  });
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  EXPECT_GT(ClockAccesses, 20);
  EXPECT_FALSE(PublishedDuringCheck);
  EXPECT_EQ(Table->GetTime, GetTime);
  EXPECT_EQ(Table->SetTime, SetTime);

  const std::vector<std::string> Calls = Log().Services();
  const auto First = [&](const std::string& Service) {
    return std::find(Calls.begin(), Calls.end(), Service) - Calls.begin();
  };
  // The repair's "EfiTime" write comes before the progress report and every installation.
  EXPECT_LT(First("SetVariable"), First("LocateProtocol"));
  EXPECT_LT(First("SetVariable"), First("InstallProtocolInterface"));
  EXPECT_LT(First("GetVariable"), First("SetVariable"));
}

} // namespace
} // namespace rtc_test
