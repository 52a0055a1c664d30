// SPDX-License-Identifier: BSD-2-Clause-Patent
// The CMOS clock's registers as software reaches them through ports 0x70-0x73.
#include <chrono>
#include <gtest/gtest.h>

#include "platform/registers/rtc_registers.h"
#include "sim/machine/machine.h"
#include "tests/sim/chipset/cmos_ports.h"
#include "tests/support/case_printer.h"

namespace {

using namespace std::chrono;
using sim::CmosClock;
using sim::kSecond;

// UIP rises 244 us before the 1984 us update cycle begins (MC146818 datasheet).
constexpr uint64_t kUipWindow = (244 + 1984) * sim::kMicrosecond;

// Moves the virtual clock to exactly Time; accesses cost nothing in these tests, so that a
// register read happens at the moment set.
void RunTo(sim::Machine& Machine, uint64_t Time) {
  // The times are unsigned, so a Time already past would wrap to a huge advance. The assertion
  // returns from this helper only; the calling test goes on.
  ASSERT_GE(Time, Machine.clock.Now());
  Machine.clock.Advance(Time - Machine.clock.Now());
}

// Gives each test a new machine whose port accesses take no virtual time. Tests that declare their
// own Machine outside this fixture run with the default costs, so there every access moves the
// clock a little.
class CmosRegisters : public ::testing::Test {
protected:
  CmosRegisters() { machine.costs.Port = 0; }
  sim::Machine machine;
};

TEST(CmosIndexPort, ReadsBackItsInitialValue) {
  for (uint8_t Initial : std::initializer_list<uint8_t>{0x00, 0x80, 0xFF}) {
    sim::Machine Machine;
    Machine.cmos.SetIndexPort(Initial);
    EXPECT_EQ(IoRead8(CMOS_INDEX.Port), Initial);
  }
}

TEST_F(CmosRegisters, IndexPortReadsBackTheLastByteWrittenNmiBitIncluded) {
  // 0x8C is register 0x0C with the NMI bit, 0x80, set. The data read in between must not disturb
  // the index.
  IoWrite8(CMOS_INDEX.Port, 0x8C);
  EXPECT_EQ(IoRead8(CMOS_INDEX.Port), 0x8C);
  IoRead8(CMOS_DATA.Port);
  EXPECT_EQ(IoRead8(CMOS_INDEX.Port), 0x8C);
}

TEST_F(CmosRegisters, NmiBitDoesNotChangeTheRegisterSelected) {
  machine.cmos.Poke(RTC_MINUTES, 0x42);
  EXPECT_EQ(ReadCmos(0x80 | RTC_MINUTES), 0x42);
  EXPECT_EQ(ReadCmos(RTC_MINUTES), 0x42);
}

TEST_F(CmosRegisters, UipIsSetForTheUpdateWindowBeforeEachUpdateEnds) {
  const uint64_t End = machine.cmos.NextUpdateEnd();
  // The raw byte plus 1 is the next second in BCD only while the low digit is below 9, which holds
  // for a new machine at second 0.
  const uint8_t Before = ReadCmos(RTC_SECONDS);
  struct Sample {
    uint64_t Time;
    bool Uip;
    bool Updated;
  };
  // Times must ascend, because RunTo cannot go back. Each edge is sampled one tick before it and
  // on it. The last two samples look at the following window, where still just one update has
  // ended, so the seconds stay at Before + 1.
  const Sample Samples[] = {
      {End - kUipWindow - 1, false, false},
      {End - kUipWindow, true, false},
      {End - 1984 * sim::kMicrosecond, true, false},
      {End - 1, true, false},
      {End, false, true},
      {End + kSecond - kUipWindow - 1, false, true},
      {End + kSecond - kUipWindow, true, true},
  };
  for (const Sample& S : Samples) {
    SCOPED_TRACE(S.Time);
    RunTo(machine, S.Time);
    EXPECT_EQ((ReadCmos(RTC_STATUS_A) & RTC_STATUS_A_UIP) != 0, S.Uip);
    EXPECT_EQ(ReadCmos(RTC_SECONDS), S.Updated ? Before + 1 : Before);
  }
}

TEST_F(CmosRegisters, StatusAKeepsItsOtherBitsAndUipIsReadOnly) {
  // 0xA6 is 0x26 with the UIP bit, 0x80, on top. The lower bits are stored and UIP is dropped.
  WriteCmos(RTC_STATUS_A, 0xA6);
  EXPECT_EQ(ReadCmos(RTC_STATUS_A), 0x26);
}

TEST_F(CmosRegisters, SetHaltsUpdatesAndClearsUip) {
  const uint64_t End = machine.cmos.NextUpdateEnd();
  WriteCmos(RTC_STATUS_B, RTC_STATUS_B_SET | RTC_STATUS_B_24HR);
  WriteCmos(RTC_SECONDS, 0x77); // held even though it is no valid second
  // 1000 ticks before an update would end lies inside the window where a running clock shows UIP,
  // so reading 0 here proves that SET suppresses it.
  RunTo(machine, End + 5 * kSecond - 1000);
  EXPECT_EQ(ReadCmos(RTC_STATUS_A) & RTC_STATUS_A_UIP, 0);
  EXPECT_EQ(ReadCmos(RTC_SECONDS), 0x77);

  WriteCmos(RTC_STATUS_B, RTC_STATUS_B_24HR);
  // Clearing SET keeps the old rhythm: the next update ends a whole number of seconds after End.
  // It carries the invalid 0x77 to 0x00 and adds a minute.
  RunTo(machine, End + 5 * kSecond);
  EXPECT_EQ(ReadCmos(RTC_SECONDS), 0x00);
  EXPECT_EQ(ReadCmos(RTC_MINUTES), 0x01);
}

TEST_F(CmosRegisters, DividerResetFreezesAndRestartsHalfASecondLater) {
  // Divider bits 110 in status A hold the divider in reset. Register writes still work, so the
  // seconds can be set while it stands still.
  WriteCmos(RTC_STATUS_A, 0x66);
  WriteCmos(RTC_SECONDS, 0x30);
  machine.clock.Advance(10 * kSecond);
  EXPECT_EQ(ReadCmos(RTC_STATUS_A), 0x66);
  EXPECT_EQ(ReadCmos(RTC_SECONDS), 0x30);

  const uint64_t Restart = machine.clock.Now();
  WriteCmos(RTC_STATUS_A, RTC_STATUS_A_DEFAULT);
  // Unlike clearing SET, releasing the divider starts a new rhythm, counted from the moment of the
  // write and not from the earlier updates.
  EXPECT_EQ(machine.cmos.NextUpdateEnd(), Restart + CmosClock::kFirstUpdateAfterDividerReset);
  RunTo(machine, Restart + CmosClock::kFirstUpdateAfterDividerReset);
  EXPECT_EQ(ReadCmos(RTC_SECONDS), 0x31);
}

// TimeOfDay is what the clock is set to; Hours and Minutes are the raw register bytes expected for
// it.
struct ModeCase {
  const char* Name;
  bool Binary;
  bool Hour24;
  seconds TimeOfDay;
  uint8_t Hours;
  uint8_t Minutes;
};

void PrintTo(const ModeCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Binary", Case.Binary)
      .Field("Hour24", Case.Hour24)
      .Field("TimeOfDay", Case.TimeOfDay)
      .Field("Hours", Case.Hours)
      .Field("Minutes", Case.Minutes);
}

TEST(CmosModes, TimeBytesFollowTheDataAndHourModes) {
  // In 12-hour mode bit 7 marks the afternoon. 17:45 is 5 pm, so 0x05 | 0x80 = 0x85 in both
  // encodings; noon is 0x12 | 0x80 = 0x92, midnight is 0x12 without the bit, and 11 pm in binary
  // is 0x0B | 0x80 = 0x8B.
  const ModeCase Cases[] = {
      {"BCD 24-hour", false, true, 17h + 45min, 0x17, 0x45},
      {"binary 24-hour", true, true, 17h + 45min, 17, 45},
      {"BCD 12-hour afternoon", false, false, 17h + 45min, 0x85, 0x45},
      {"binary 12-hour afternoon", true, false, 17h + 45min, 0x85, 45},
      {"BCD 12-hour midnight", false, false, 0h + 5min, 0x12, 0x05},
      {"BCD 12-hour noon", false, false, 12h + 5min, 0x92, 0x05},
      {"binary 12-hour 11 pm", true, false, 23h + 59min, 0x8B, 59},
  };
  for (const ModeCase& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(C));
    sim::Machine Machine;
    Machine.cmos.PresetMode(C.Binary, C.Hour24);
    Machine.cmos.SetTime(sys_days(2024y / March / 25) + C.TimeOfDay);
    EXPECT_EQ(ReadCmos(RTC_HOURS), C.Hours);
    EXPECT_EQ(ReadCmos(RTC_MINUTES), C.Minutes);
    EXPECT_EQ(ReadCmos(RTC_DAY_OF_MONTH), C.Binary ? 25 : 0x25);
    // Only the two mode bits are compared, so the other bits of status B may hold anything.
    EXPECT_EQ(ReadCmos(RTC_STATUS_B) & (RTC_STATUS_B_DM | RTC_STATUS_B_24HR),
              (C.Binary ? RTC_STATUS_B_DM : 0) | (C.Hour24 ? RTC_STATUS_B_24HR : 0));
  }
}

TEST_F(CmosRegisters, PresetModeReencodesTheTimeAlreadyHeld) {
  const sys_seconds Time = sys_days(2031y / October / 9) + 20h + 7min + 59s;
  machine.cmos.SetTime(Time);
  // An alarm for 21:00 in BCD. After the change to binary 12-hour mode it must read 9 pm, 0x09 |
  // 0x80 = 0x89, just as the hour 20 becomes 0x88.
  machine.cmos.Poke(RTC_HOURS_ALARM, 0x21);
  machine.cmos.PresetMode(true, false);
  EXPECT_EQ(machine.cmos.Time(), Time);
  EXPECT_EQ(machine.cmos.Peek(RTC_HOURS), 0x88);
  EXPECT_EQ(machine.cmos.Peek(RTC_HOURS_ALARM), 0x89);
  EXPECT_EQ(machine.cmos.Peek(RTC_YEAR), 31);
}

// The alarm bytes are BCD, and a DateAlarm of 0 matches any day. Flags is the whole of status C,
// so an unexpected flag fails the case too.
struct AlarmCase {
  const char* Name;
  uint8_t Hours, Minutes, Seconds, DateAlarm;
  uint8_t StatusB;
  uint8_t Flags; // status C after the update that ends at 10:20:31
};

void PrintTo(const AlarmCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Hours", Case.Hours)
      .Field("Minutes", Case.Minutes)
      .Field("Seconds", Case.Seconds)
      .Field("DateAlarm", Case.DateAlarm)
      .Field("StatusB", Case.StatusB)
      .Field("Flags", Case.Flags);
}

TEST(CmosAlarm, MatchSetsTheAlarmFlag) {
  constexpr uint8_t B24 = RTC_STATUS_B_24HR;
  constexpr uint8_t Uf = RTC_STATUS_C_UF;
  constexpr uint8_t Af = RTC_STATUS_C_AF;
  constexpr uint8_t Irqf = RTC_STATUS_C_IRQF;
  // The update flag is set in every case, since one update ends. The alarm flag needs a match but
  // no enable, while IRQF needs a flag whose interrupt is enabled. An alarm byte with its top two
  // bits set, such as 0xC0 or 0xFF, matches any value. In the last case the alarm does not match,
  // and IRQF comes from the update alone.
  const AlarmCase Cases[] = {
      {"exact, interrupt off", 0x10, 0x20, 0x31, 0x00, B24, Uf | Af},
      {"exact, interrupt on", 0x10, 0x20, 0x31, 0x00, B24 | RTC_STATUS_B_AIE, Uf | Af | Irqf},
      {"another second", 0x10, 0x20, 0x32, 0x00, B24 | RTC_STATUS_B_AIE, Uf},
      {"don't-care hours and minutes", 0xC0, 0xFF, 0x31, 0x00, B24, Uf | Af},
      {"all don't care", 0xFF, 0xFF, 0xFF, 0x00, B24, Uf | Af},
      {"date alarm today", 0x10, 0x20, 0x31, 0x15, B24, Uf | Af},
      {"date alarm another day", 0x10, 0x20, 0x31, 0x16, B24, Uf},
      {"update interrupt", 0x00, 0x00, 0x00, 0x00, B24 | RTC_STATUS_B_UIE, Uf | Irqf},
  };
  for (const AlarmCase& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(C));
    sim::Machine Machine;
    Machine.cmos.SetTime(sys_days(2024y / July / 15) + 10h + 20min + 30s);
    WriteCmos(RTC_HOURS_ALARM, C.Hours);
    WriteCmos(RTC_MINUTES_ALARM, C.Minutes);
    WriteCmos(RTC_SECONDS_ALARM, C.Seconds);
    // Status D holds the date alarm in its low bits; 0x80 keeps the bit that reads as set on a new
    // machine.
    WriteCmos(RTC_STATUS_D, 0x80 | C.DateAlarm);
    WriteCmos(RTC_STATUS_B, C.StatusB);
    // The port writes above have taken virtual time, so the distance left to the update is worked
    // out here instead of adding a full second.
    Machine.clock.Advance(Machine.cmos.NextUpdateEnd() - Machine.clock.Now());
    EXPECT_EQ(ReadCmos(RTC_STATUS_C), C.Flags);
    EXPECT_EQ(ReadCmos(RTC_STATUS_C), 0) << "reading status C clears it";
  }
}

// A long stall is caught up at once: the registers and the flags end as they would after the
// updates one by one, in BCD and in 12-hour binary mode, whether the alarm lies inside the
// stall, just past its end, or on a date the stall reaches or not; and through the carry of
// the year 9999, which the century register has no digit for.
struct StallAlarmCase {
  const char* Name;
  uint8_t Hours, Minutes, Seconds, DateAlarm; // BCD; converted for the binary mode
  uint64_t Stall;                             // seconds, from Start
  // The default serves all cases but the last. It has to remain the final member so that the other
  // cases can leave it out of their braces.
  sys_seconds Start = sys_days(2024y / July / 15) + 10h + 20min + 30s;
};

void PrintTo(const StallAlarmCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Hours", Case.Hours)
      .Field("Minutes", Case.Minutes)
      .Field("Seconds", Case.Seconds)
      .Field("DateAlarm", Case.DateAlarm)
      .Field("Stall", Case.Stall)
      .Field("Start", Case.Start);
}

TEST(CmosAlarm, ALongStallRaisesTheFlagsOfTheUpdatesItSpans) {
  // The checks at the end of the test pick cases by position, so a new case belongs at the end of
  // the list. From 10:20:30, a stall of 30 s ends exactly on 10:21:00; one of 86399 s ends at
  // 10:20:29 the next day, a second short of the alarm.
  const StallAlarmCase Cases[] = {
      {"alarm at the stall's last second", 0x10, 0x21, 0x00, 0x00, 30},
      {"alarm a second past the stall", 0x10, 0x21, 0x01, 0x00, 30},
      {"alarm at the start, not matched again", 0x10, 0x20, 0x30, 0x00, 86399},
      {"alarm at the start, matched a day later", 0x10, 0x20, 0x30, 0x00, 86400},
      {"hourly alarm within an hour", 0xC0, 0x45, 0x00, 0x00, 3600},
      {"date alarm reached after 10 days", 0x03, 0x00, 0x00, 0x24, 10 * 86400},
      {"date alarm not reached", 0x03, 0x00, 0x00, 0x24, 5 * 86400},
      {"alarm that matches no time", 0x10, 0x7A, 0x00, 0x00, 3 * 86400},
      {"alarm past the carry of the year 9999", 0x00, 0x30, 0x00, 0x00, 7200,
       sys_days(9999y / December / 31) + 23h},
  };
  // Runs one case on a new machine, either in a single jump or second by second, and returns the
  // registers up to status D for comparison.
  const auto Run = [](const StallAlarmCase& C, bool Binary, bool AtOnce) {
    sim::Machine Machine;
    // Binary mode leaves the 24-hour bit clear, so that run covers 12-hour mode as well.
    const uint8_t Mode = Binary ? RTC_STATUS_B_DM : RTC_STATUS_B_24HR;
    const auto Byte = [Binary](uint8_t Bcd) {
      // Converts BCD to binary, 0x45 to 45. Don't-care bytes pass through unchanged, and so does
      // 0x7A, whose low digit is not decimal; it must remain a minute that matches no time.
      return Binary && Bcd < sim::kAlarmDontCare && (Bcd & 0x0F) <= 9
                 ? static_cast<uint8_t>((Bcd >> 4) * 10 + (Bcd & 0x0F))
                 : Bcd;
    };
    // The mode is set before the time, so SetTime encodes the time for it. The alarm interrupt is
    // enabled only after all the alarm bytes are in place.
    Machine.cmos.Poke(RTC_STATUS_B, Mode);
    Machine.cmos.SetTime(C.Start);
    Machine.cmos.Poke(RTC_HOURS_ALARM, Byte(C.Hours));
    Machine.cmos.Poke(RTC_MINUTES_ALARM, Byte(C.Minutes));
    Machine.cmos.Poke(RTC_SECONDS_ALARM, Byte(C.Seconds));
    Machine.cmos.Poke(RTC_STATUS_D, 0x80 | Byte(C.DateAlarm));
    Machine.cmos.Poke(RTC_STATUS_B, Mode | RTC_STATUS_B_AIE);
    // The first update ends at 1 s; the stall's last one at C.Stall s.
    if (AtOnce) {
      Machine.clock.Advance(C.Stall * sim::kSecond);
    } else {
      // Looking at a register after every second lets the model take the updates one at a time,
      // which gives the reference result for the single jump. The ten-day case takes 864000
      // rounds.
      for (uint64_t S = 0; S < C.Stall; ++S) {
        Machine.clock.Advance(sim::kSecond);
        Machine.cmos.Peek(RTC_SECONDS);
      }
    }
    std::vector<uint8_t> Registers;
    for (uint8_t Index = 0; Index <= RTC_STATUS_D; ++Index) {
      Registers.push_back(Machine.cmos.Peek(Index));
    }
    return Registers;
  };
  for (const StallAlarmCase& C : Cases) {
    for (bool Binary : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(C) + (Binary ? ", binary" : ", BCD"));
      // Two equal results could both be wrong in the same way; the flag checks after the loop
      // guard against that.
      EXPECT_EQ(Run(C, Binary, true), Run(C, Binary, false));
    }
  }
  // And the cases say what they claim, in BCD.
  const auto Flags = [&](const StallAlarmCase& C) { return Run(C, false, true)[RTC_STATUS_C]; };
  EXPECT_NE(Flags(Cases[0]) & RTC_STATUS_C_AF, 0);
  EXPECT_EQ(Flags(Cases[1]) & RTC_STATUS_C_AF, 0);
  EXPECT_EQ(Flags(Cases[2]) & RTC_STATUS_C_AF, 0);
  EXPECT_NE(Flags(Cases[3]) & RTC_STATUS_C_AF, 0);
  // Ten days from 15 July at 10:20:30 pass 03:00 on the 24th; the five days of the next check end
  // on the 20th.
  EXPECT_NE(Flags(Cases[5]) & RTC_STATUS_C_AF, 0);
  EXPECT_EQ(Flags(Cases[6]) & RTC_STATUS_C_AF, 0);
  EXPECT_EQ(Flags(Cases[7]) & RTC_STATUS_C_AF, 0);
  // 7200 s from 23:00 end at 01:00, so the alarm at 00:30 lies beyond the carry of the year.
  EXPECT_NE(Flags(Cases[8]) & RTC_STATUS_C_AF, 0);
  const std::vector<uint8_t> PastTheCarry = Run(Cases[8], false, true);
  EXPECT_EQ(PastTheCarry[RTC_YEAR], 0x00);
  EXPECT_EQ(PastTheCarry[RTC_HOURS], 0x01);
}

TEST_F(CmosRegisters, StatusCIsReadOnlyAndStatusDStoresWhatIsWritten) {
  EXPECT_EQ(ReadCmos(RTC_STATUS_D), 0x80);
  machine.cmos.Poke(RTC_STATUS_C, RTC_STATUS_C_AF);
  WriteCmos(RTC_STATUS_C, 0);
  // Peek is used here because reading status C through the port would clear the flag.
  EXPECT_EQ(machine.cmos.Peek(RTC_STATUS_C), RTC_STATUS_C_AF);
  // 0x5F has bit 7 clear, so the 0x80 read at the start is ordinary storage too and not forced on.
  WriteCmos(RTC_STATUS_D, 0x5F);
  EXPECT_EQ(ReadCmos(RTC_STATUS_D), 0x5F);
}

TEST_F(CmosRegisters, TheTwoBanksAreSeparateMemories) {
  WriteCmos(0x50, 0xEE);
  IoWrite8(CMOS_EXT_INDEX.Port, 0x50);
  IoWrite8(CMOS_EXT_DATA.Port, 0x55);
  // 0xD0 without its top bit is 0x50, so if bank 1 masked the index as bank 0 does, this write
  // would replace the 0x55.
  IoWrite8(CMOS_EXT_INDEX.Port, 0xD0); // bank 1 uses the whole index byte
  IoWrite8(CMOS_EXT_DATA.Port, 0x12);

  EXPECT_EQ(ReadCmos(0x50), 0xEE);
  EXPECT_EQ(machine.cmos.PeekExtended(0x50), 0x55);
  EXPECT_EQ(machine.cmos.PeekExtended(0xD0), 0x12);
  IoWrite8(CMOS_EXT_INDEX.Port, 0x50);
  EXPECT_EQ(IoRead8(CMOS_EXT_DATA.Port), 0x55);
}

TEST_F(CmosRegisters, UpdateThatNeverEndsHoldsUipAndTheTime) {
  machine.cmos.SetUpdateNeverEnds(true);
  const auto Time = machine.cmos.Time();
  for (int I = 0; I < 5; ++I) {
    // UIP is on from the first read, without waiting for the usual window, and stays on through
    // five seconds in which updates would have ended.
    EXPECT_NE(ReadCmos(RTC_STATUS_A) & RTC_STATUS_A_UIP, 0);
    machine.clock.Advance(kSecond);
  }
  EXPECT_EQ(machine.cmos.Time(), Time);
  machine.cmos.SetUpdateNeverEnds(false);
  // One second later the time has moved by exactly one second: the updates held back are not made
  // up.
  machine.clock.Advance(kSecond);
  EXPECT_EQ(machine.cmos.Time(), *Time + 1s);
}

TEST_F(CmosRegisters, FrozenClockKeepsItsTimeAndReadsNoUpdate) {
  const auto Time = machine.cmos.Time();
  machine.cmos.Freeze();
  // This is the moment at which a running clock would begin its update cycle and show UIP, so a 0
  // here tells a frozen clock from a running one.
  machine.clock.Advance(kSecond - CmosClock::kUpdateCycle);
  EXPECT_EQ(ReadCmos(RTC_STATUS_A) & RTC_STATUS_A_UIP, 0);
  machine.clock.Advance(3 * kSecond);
  EXPECT_EQ(machine.cmos.Time(), Time);
  machine.cmos.Unfreeze();
  // The frozen seconds are lost as well; the clock goes on from the time it held.
  machine.clock.Advance(kSecond);
  EXPECT_EQ(machine.cmos.Time(), *Time + 1s);
}

} // namespace
