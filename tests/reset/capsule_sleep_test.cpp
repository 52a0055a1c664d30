// SPDX-License-Identifier: BSD-2-Clause-Patent
// The S3 preparation of a warm reset with a capsule pending: the wake alarm 3 seconds ahead and
// the registers set for the sleep.
#include <algorithm>
#include <chrono>
#include <span>

#include "platform/registers/acpi_pm.h"
#include "platform/registers/chipset_window.h"
#include "platform/registers/cmos.h"
#include "platform/registers/pm_registers.h"
#include "platform/registers/rtc_registers.h"
#include "reset/capsule_sleep.h"
#include "reset/reset_hooks.h"
#include "sim/machine/cmos_register_pairs.h"
#include "sim/machine/trace_match.h"
#include "tests/reset/reset_fixture.h"
#include "tests/support/case_printer.h"

namespace reset_test {
namespace {

using namespace std::chrono;

constexpr sys_days kDay = sys_days{2024y / March / 15};

// Status B's bits besides the mode and the alarm enable: the alarm's write must keep them.
constexpr uint8_t kStatusBOtherBits =
    RTC_STATUS_B_SET | RTC_STATUS_B_PIE | RTC_STATUS_B_UIE | RTC_STATUS_B_SQWE | RTC_STATUS_B_DSE;

struct AlarmCase {
  const char* Name;
  bool Hour24;
  seconds TimeOfDay;
  // Alarm hours, minutes and seconds registers as stored (BCD; bit 7 of the hours = PM).
  uint8_t Hours;
  uint8_t Minutes;
  uint8_t Seconds;
};

void PrintTo(const AlarmCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Hour24", Case.Hour24)
      .Field("TimeOfDay", Case.TimeOfDay)
      .Field("Hours", Case.Hours)
      .Field("Minutes", Case.Minutes)
      .Field("Seconds", Case.Seconds);
}

class CapsuleAlarmTest : public ResetTest, public ::testing::WithParamInterface<AlarmCase> {};

TEST_P(CapsuleAlarmTest, SetsTheAlarmThreeSecondsAheadOnAnyDay) {
  const AlarmCase& Case = GetParam();
  P.machine.cmos.PresetMode(false, Case.Hour24);
  P.machine.cmos.SetTime(kDay + Case.TimeOfDay);
  P.machine.cmos.Freeze();
  // Status D with every bit set: bit 7 stays, bit 6 and the day-of-month alarm of an earlier
  // SetWakeupTime (bits 0-5) go.
  P.machine.cmos.Poke(RTC_STATUS_D, 0xFF);
  const uint8_t StatusB = P.machine.cmos.Peek(RTC_STATUS_B) | kStatusBOtherBits;
  P.machine.cmos.Poke(RTC_STATUS_B, StatusB);

  PrepareCapsuleSleep();

  EXPECT_EQ(P.machine.cmos.Peek(RTC_HOURS_ALARM), Case.Hours);
  EXPECT_EQ(P.machine.cmos.Peek(RTC_MINUTES_ALARM), Case.Minutes);
  EXPECT_EQ(P.machine.cmos.Peek(RTC_SECONDS_ALARM), Case.Seconds);
  EXPECT_EQ(P.machine.cmos.Peek(RTC_STATUS_D), 0x80);
  EXPECT_EQ(P.machine.cmos.Peek(RTC_STATUS_B), StatusB | RTC_STATUS_B_AIE);
}

INSTANTIATE_TEST_SUITE_P(
    , CapsuleAlarmTest,
    ::testing::Values(
        AlarmCase{"NoCarry", true, 10h + 20min + 30s, 0x10, 0x20, 0x33},
        AlarmCase{"LastSecondWithoutCarry", true, 10h + 20min + 56s, 0x10, 0x20, 0x59},
        AlarmCase{"CarryIntoTheMinute", true, 10h + 20min + 57s, 0x10, 0x21, 0x00},
        AlarmCase{"CarryIntoTheHour", true, 10h + 59min + 58s, 0x11, 0x00, 0x01},
        AlarmCase{"CarryPastMidnight", true, 23h + 59min + 59s, 0x00, 0x00, 0x02},
        // In 12-hour mode the hours run 12, 1, ..., 11 in each half, PM in bit 7.
        AlarmCase{"TwelveHourNoCarry", false, 21h + 15min + 10s, 0x89, 0x15, 0x13},
        AlarmCase{"TwelveHourMorningToNoon", false, 11h + 59min + 58s, 0x92, 0x00, 0x01},
        AlarmCase{"TwelveHourEveningToMidnight", false, 23h + 59min + 58s, 0x12, 0x00, 0x01},
        AlarmCase{"TwelveHourPastNoon", false, 12h + 59min + 59s, 0x81, 0x00, 0x02},
        AlarmCase{"TwelveHourPastMidnight", false, 0h + 59min + 59s, 0x01, 0x00, 0x02}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The clock register accesses, as (index, direction), in order.
std::vector<std::pair<uint8_t, sim::Direction>>
ClockRegisterAccesses(std::span<const sim::Access> Trace) {
  std::vector<std::pair<uint8_t, sim::Direction>> Accesses;
  for (const sim::RegisterAccess& A : sim::RegisterAccesses(Trace)) {
    Accesses.emplace_back(A.Index, A.Dir);
  }
  return Accesses;
}

TEST_F(ResetTest, PreparesTheSleepInOrder) {
  P.machine.cmos.SetTime(kDay + 10h + 20min + 30s);
  P.machine.cmos.Freeze();
  // Every bit set but those each step sets: RTC_EN; SLP_TYP 4 (bit 12 must go, bits 10 and 11
  // come) with SLP_EN clear, as it reads, in the word and the two bytes above it; bit 5 of
  // window byte 0x2BE.
  P.machine.acpi.SetPm1Enable(0xFBFF);
  P.machine.acpi.SetPm1ControlDword(0xFFFFD3FF);
  P.machine.window.Poke(WINDOW_WAKE_CONFIG.Offset, 0xDF);
  P.machine.window.Poke(WINDOW_SLEEP_CONFIG.Offset, 0xFF);
  P.machine.pm.Poke(PM_SLEEP_CONTROL.Index, 0xFF);
  const uint64_t Window = P.machine.window.Base();
  const uint64_t Cr0 = P.machine.cpu.Cr0();

  P.machine.entered.SetRecording(true);
  EXPECT_EQ(RunUntilStopped([] { PrepareCapsuleSleep(); }), Outcome::Returned());

  // The preparation's own accesses come before the board's pre-sleep hooks (the board's
  // hook-list tests show those run, in order, here); its POST code comes last.
  const std::span<const sim::Access> Records = P.machine.trace.Records();
  ASSERT_FALSE(Records.empty());
  std::vector<const void*> Hooks;
  for (const PRE_SLEEP_HOOK* Hook = PreSleepHookList; *Hook != nullptr; ++Hook) {
    Hooks.push_back(reinterpret_cast<const void*>(*Hook));
  }
  const std::vector<sim::FunctionEntry> Entered = P.machine.entered.Of(Hooks);
  const size_t OwnEnd = Entered.empty() ? Records.size() - 1 : Entered.front().AccessesBefore;
  const std::span<const sim::Access> Own = Records.first(OwnEnd);
  EXPECT_EQ(sim::TraceMismatch(Records.last(1), {sim::W8(0x80, 0x75)}), "");

  // Everything but the clock registers and the interrupt masking around them.
  std::vector<sim::Access> Rest;
  std::copy_if(Own.begin(), Own.end(), std::back_inserter(Rest), [](const sim::Access& A) {
    if (A.Kind == sim::AccessKind::Port) {
      return A.Address != CMOS_INDEX.Port && A.Address != CMOS_DATA.Port;
    }
    return A.Kind == sim::AccessKind::Mmio ||
           (A.Address != static_cast<uint64_t>(sim::CpuOp::DisableInterrupts) &&
            A.Address != static_cast<uint64_t>(sim::CpuOp::EnableInterrupts));
  });
  using sim::CpuOp;
  EXPECT_EQ(sim::TraceMismatch(
                Rest, {sim::Cpu(CpuOp::WriteBackInvalidate), sim::Cpu(CpuOp::ReadCr0),
                       sim::Cpu(CpuOp::WriteCr0, Cr0 | 0x60000000),
                       sim::Cpu(CpuOp::WriteBackInvalidate), sim::R16(PM1_EN.Port, 0xFBFF),
                       sim::W16(PM1_EN.Port, 0xFFFF), sim::R32(PM1_CNT_32.Port, 0xFFFFD3FF),
                       sim::MmioR8(Window + 0x2BE, 0xDF), sim::MmioW8(Window + 0x2BE, 0xFF),
                       sim::MmioR8(Window + 0x20B, 0xFF), sim::MmioW8(Window + 0x20B, 0xFC),
                       sim::MmioR8(Window + 0x20B, 0xFC), sim::MmioW8(Window + 0x20B, 0xFD),
                       sim::W8(PM_INDEX.Port, 0xB0), sim::R8(PM_DATA.Port, 0xFF),
                       sim::W8(PM_INDEX.Port, 0xB0), sim::W8(PM_DATA.Port, 0xF3),
                       // SLP_TYP 3 without SLP_EN: chosen, not entered.
                       sim::W32(PM1_CNT_32.Port, 0xFFFFCFFF)}),
            "");

  using enum sim::Direction;
  // No hour carry, so status B is read only to set the alarm enable.
  EXPECT_EQ(ClockRegisterAccesses(Own),
            (std::vector<std::pair<uint8_t, sim::Direction>>{{0x0C, Read},
                                                             {0x0A, Read},
                                                             {0x04, Read},
                                                             {0x02, Read},
                                                             {0x00, Read},
                                                             {0x05, Write},
                                                             {0x03, Write},
                                                             {0x01, Write},
                                                             {0x0D, Read},
                                                             {0x0D, Write},
                                                             {0x0B, Read},
                                                             {0x0B, Write}}));
  EXPECT_EQ(P.machine.cpu.CacheFlushes(), 2u);
}

TEST_F(ResetTest, AClockStuckInItsUpdateStillGetsItsAlarm) {
  P.machine.cmos.SetTime(kDay + 10h + 20min + 30s);
  P.machine.cmos.SetUpdateNeverEnds(true);

  EXPECT_EQ(RunUntilStopped([] { PrepareCapsuleSleep(); }), Outcome::Returned());

  // Status C; status A once and re-read up to the update wait's bound of 0xFFFFF; then hours,
  // minutes, seconds, status D and status B.
  EXPECT_EQ(P.machine.trace.Count(sim::PortReads(CMOS_DATA.Port)), 1u + 0xFFFFF + 6u);
  EXPECT_EQ(P.machine.cmos.Peek(RTC_SECONDS_ALARM), 0x33);
  EXPECT_EQ(PostCodes(), std::vector<uint8_t>{0x75});
}

} // namespace
} // namespace reset_test
