// SPDX-License-Identifier: BSD-2-Clause-Patent
// GetTime and SetTime on the simulated machine: the register sequences and the interrupt flag
// across them, reads that an update or a stall falls into, the stuck update, the clock's
// modes, and the time zone kept in "EfiTime" and its cache.
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/registers/rtc_registers.h"
#include "rtc/rtc_variables.h"
#include "rtc_test_support.h"
#include "sim/text/status_text.h"
#include "tests/support/case_printer.h"

namespace rtc_test {
namespace {

using sim::Cpu;
using sim::CpuOp;
using sim::Direction;
using std::chrono::seconds;

constexpr uint8_t kBcd24h = RTC_STATUS_B_24HR;

class GetTimeTest : public RtcTest {
protected:
  EFI_STATUS Get(EFI_TIME* Time) { return Rt()->GetTime(Time, nullptr); }
};

// The whole sequence, with interrupts on or off when the caller came in: the masked stretch
// runs from before the update wait to the last time register; the century comes after it.
class GetTimeSequence : public GetTimeTest, public testing::WithParamInterface<Outer> {};

TEST_P(GetTimeSequence, MasksInterruptsFromTheUpdateWaitToTheLastTimeRead) {
  const Outer Before = GetParam();
  Cmos().SetTime(At(2023, 5, 10, 14, 22, 5));
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  P.machine.cpu.SetInterruptsEnabled(Before == Outer::InterruptsOn);

  EFI_TIME Time = {};
  ASSERT_EQ(Get(&Time), EFI_SUCCESS);
  const auto Inside = [](uint8_t Index, uint8_t Value) {
    return MaskedRead(Index, Value, Outer::InterruptsOff);
  };
  const std::vector<sim::ExpectedAccess> Restore = Before == Outer::InterruptsOn
                                                       ? std::vector{Cpu(CpuOp::EnableInterrupts)}
                                                       : std::vector<sim::ExpectedAccess>{};
  EXPECT_EQ(sim::TraceMismatch(Trace().Records(), Join({MaskedRead(RTC_STATUS_B, kBcd24h, Before),
                                                        {Cpu(CpuOp::DisableInterrupts)},
                                                        Inside(RTC_STATUS_A, 0x26),
                                                        Inside(RTC_SECONDS, 0x05),
                                                        Inside(RTC_YEAR, 0x23),
                                                        Inside(RTC_MONTH, 0x05),
                                                        Inside(RTC_DAY_OF_MONTH, 0x10),
                                                        Inside(RTC_HOURS, 0x14),
                                                        Inside(RTC_MINUTES, 0x22),
                                                        Inside(RTC_SECONDS, 0x05),
                                                        Restore,
                                                        MaskedRead(RTC_CENTURY, 0x20, Before)})),
            "");
  EXPECT_EQ(P.machine.cpu.InterruptsEnabled(), Before == Outer::InterruptsOn);
  EXPECT_EQ(DateTimeText(Time), "2023-05-10 14:22:05");
}

INSTANTIATE_TEST_SUITE_P(Callers, GetTimeSequence,
                         testing::Values(Outer::InterruptsOn, Outer::InterruptsOff),
                         [](const auto& Info) { return testing::PrintToString(Info.param); });

TEST_F(GetTimeTest, ReportsTheCapabilitiesAndTheCachedTimeZone) {
  Store(u"EfiTime", TimeZoneBytes(-300, EFI_TIME_ADJUST_DAYLIGHT));
  Cmos().SetTime(At(2024, 2, 29, 23, 0, 1));
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  EFI_TIME Time;
  std::memset(&Time, 0xAB, sizeof(Time));
  EFI_TIME_CAPABILITIES Capabilities = {7, 7, TRUE};
  ASSERT_EQ(Rt()->GetTime(&Time, &Capabilities), EFI_SUCCESS);
  EXPECT_EQ(DateTimeText(Time), "2024-02-29 23:00:01");
  EXPECT_EQ(Time.Nanosecond, 0u);
  EXPECT_EQ(Time.TimeZone, -300);
  EXPECT_EQ(Time.Daylight, EFI_TIME_ADJUST_DAYLIGHT);
  EXPECT_EQ(Time.Pad1, 0xAB);
  EXPECT_EQ(Time.Pad2, 0xAB);
  EXPECT_EQ(Capabilities.Resolution, 1u);
  EXPECT_EQ(Capabilities.Accuracy, 0u);
  EXPECT_EQ(Capabilities.SetsToZero, FALSE);
  EXPECT_EQ(Rt()->GetTime(nullptr, &Capabilities), EFI_INVALID_PARAMETER);
}

// The seconds wrapping during the reads, across midnight on 31 December: the first pass reads
// the old year and the new everything else, so the second pass is taken whole.
TEST_F(GetTimeTest, SecondsWrapDuringTheReadsTakesTheSecondPass) {
  Cmos().SetTime(At(2023, 12, 31, 23, 59, 59));
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  StallBeforeDataRead(3, UntilNextUpdate()); // mode, status A, seconds, then the year
  EFI_TIME Time = {};
  ASSERT_EQ(Get(&Time), EFI_SUCCESS);
  EXPECT_EQ(DateTimeText(Time), "2024-01-01 00:00:00");

  std::vector<uint8_t> Order;
  for (const RegisterAccess& A : Registers()) {
    Order.push_back(A.Index);
  }
  EXPECT_EQ(Order,
            (std::vector<uint8_t>{RTC_STATUS_B, RTC_STATUS_A, 0x00, 0x09, 0x08, 0x07, 0x04, 0x02,
                                  0x00, 0x09, 0x08, 0x07, 0x04, 0x02, 0x00, RTC_CENTURY}));
}

// An update, or a stall of the processor longer than a second, falls before each register
// read in turn, from one and from two seconds before midnight on 31 December, and from the last
// second of a century: whatever GetTime returns is a time the clock held during the call.
struct StallCase {
  const char* Name;
  uint64_t Stall; // 0: until the next update ends
};

void PrintTo(const StallCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name).Field("Stall", Case.Stall);
}

// Mode, status A, up to two passes of the time registers, the century.
constexpr int kMaxGetTimeReads = 2 + 7 + 6 + 1;

// The clock's time as the test starts it, a type of its own so that a case prints it as a date.
struct Start {
  sys_seconds Time;
};

void PrintTo(const Start& S, std::ostream* Out) {
  test_support::PrintValue(S.Time, Out);
}

class GetTimeStall : public GetTimeTest,
                     public testing::WithParamInterface<std::tuple<StallCase, int, Start>> {};

TEST_P(GetTimeStall, NeverReturnsATornRecord) {
  const auto& [Case, Read, From] = GetParam();
  const sys_seconds ClockStart = From.Time;
  Cmos().SetTime(ClockStart);
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  const uint64_t Stall = Case.Stall;
  StallBeforeDataRead(
      Read, Stall == 0 ? UntilNextUpdate() : [Stall] { return Stall; });
  EFI_TIME Time = {};
  ASSERT_EQ(Get(&Time), EFI_SUCCESS);
  const std::optional<sys_seconds> Got = CalendarTime(Time);
  ASSERT_TRUE(Got.has_value()) << DateTimeText(Time);
  EXPECT_GE(*Got, ClockStart) << DateTimeText(Time);
  EXPECT_LE(*Got, *Cmos().Time()) << DateTimeText(Time);
}

INSTANTIATE_TEST_SUITE_P(
    Stalls, GetTimeStall,
    testing::Combine(testing::Values(StallCase{"UntilTheUpdate", 0},
                                     StallCase{"OneAndAHalfSeconds", 1500 * sim::kMillisecond},
                                     StallCase{"TwoAndAHalfSeconds", 2500 * sim::kMillisecond}),
                     testing::Range(0, kMaxGetTimeReads),
                     testing::Values(Start{At(2023, 12, 31, 23, 59, 58)},
                                     Start{At(2023, 12, 31, 23, 59, 59)},
                                     Start{At(2099, 12, 31, 23, 59, 59)})),
    [](const auto& Info) {
      const sys_seconds Start = std::get<2>(Info.param).Time;
      const auto Year =
          int(std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(Start)).year());
      return std::string(std::get<0>(Info.param).Name) + "BeforeRead" +
             std::to_string(std::get<1>(Info.param)) + "From" + std::to_string(Year) + "At" +
             std::to_string(Start.time_since_epoch().count() % 60);
    });

// The limit of that guard, found by the fuzzer: GetTime reads the fields again only when the
// seconds read lower at the end than at the start, so a stall of a minute or more that leaves
// them no lower goes unseen. Here 4000 s pass before the hour is read, from 23:00:05 on the
// last day of 2099: the date and the seconds come from before the stall, the hour and the
// minute from after it.
TEST_F(GetTimeTest, AStallOfOverAMinuteBetweenTheReadsTearsTheRecord) {
  Cmos().SetTime(At(2099, 12, 31, 23, 0, 5));
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  StallBeforeDataRead(6, [] { return 4000 * sim::kSecond; }); // mode, status A, 0x00, 0x09,
                                                              // 0x08, 0x07, then the hour
  EFI_TIME Time = {};
  ASSERT_EQ(Get(&Time), EFI_SUCCESS);
  EXPECT_EQ(DateTimeText(Time), "2099-12-31 00:06:05");
  EXPECT_EQ(*Cmos().Time(), At(2100, 1, 1, 0, 6, 45));
}

// The update that never ends: 0xFFFFF re-reads of status A, then the status registers are
// re-initialised with interrupts still masked, and the time is read anyway.
TEST_F(GetTimeTest, StuckUpdateReinitialisesTheClockAndReadsAnyway) {
  Cmos().SetTime(At(2023, 5, 10, 14, 22, 5));
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  Cmos().Poke(RTC_STATUS_B, kBcd24h | RTC_STATUS_B_AIE);
  Cmos().SetUpdateNeverEnds(true);

  // The trace keeps only the first million records; the hook sees every access.
  std::vector<RegisterAccess> AfterWait;
  uint64_t StatusAReads = 0;
  P.machine.SetAccessHook([&, Pairs = RegisterPairs()](const sim::Access& A, uint64_t) mutable {
    const std::optional<RegisterAccess> Pair = Pairs.Next(A);
    if (!Pair) {
      return;
    }
    if (Pair->Index == RTC_STATUS_A && Pair->Dir == Direction::Read) {
      ++StatusAReads;
    } else if (StatusAReads > 0) {
      AfterWait.push_back(*Pair);
    }
  });

  EFI_TIME Time = {};
  ASSERT_EQ(Get(&Time), EFI_SUCCESS);
  EXPECT_EQ(DateTimeText(Time), "2023-05-10 14:22:05");
  EXPECT_EQ(StatusAReads, 1u + 0xFFFFF);
  ASSERT_GE(AfterWait.size(), 4u);
  EXPECT_EQ(AfterWait[0].Index, RTC_STATUS_B);
  EXPECT_EQ(AfterWait[0].Value, 0x82);
  EXPECT_EQ(AfterWait[1].Index, RTC_STATUS_A);
  EXPECT_EQ(AfterWait[1].Value, 0x26);
  EXPECT_EQ(AfterWait[2].Index, RTC_STATUS_C);
  EXPECT_EQ(AfterWait[3].Index, RTC_STATUS_B);
  EXPECT_EQ(AfterWait[3].Value, 0x02);
  for (const RegisterAccess& S : AfterWait) {
    if (S.Index != RTC_CENTURY) {
      EXPECT_FALSE(S.InterruptsAtIndex || S.InterruptsAtData) << "register " << int{S.Index};
    }
  }
  EXPECT_EQ(Cmos().Peek(RTC_STATUS_B), 0x02);
  EXPECT_TRUE(P.machine.cpu.InterruptsEnabled());
}

struct ModeCase {
  const char* Name;
  bool Binary;
  bool Hour24;
};

void PrintTo(const ModeCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Binary", Case.Binary)
      .Field("Hour24", Case.Hour24);
}

class ForeignMode : public RtcTest, public testing::WithParamInterface<ModeCase> {};

// A clock left in another mode is refused by GetTime, untouched, until SetTime forces 24-hour
// BCD mode, keeping the other bits of status B (the alarm enable among them) but the update
// halt, which it clears.
TEST_P(ForeignMode, GetTimeRefusesUntilSetTimeForcesTheMode) {
  Cmos().SetTime(At(2023, 5, 10, 14, 22, 5));
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  Cmos().PresetMode(GetParam().Binary, GetParam().Hour24);
  Cmos().Poke(RTC_STATUS_B, Cmos().Peek(RTC_STATUS_B) | kStatusBOtherBits);
  Trace().Clear();

  EFI_TIME Time = {};
  EXPECT_EQ(Rt()->GetTime(&Time, nullptr), EFI_DEVICE_ERROR);
  ASSERT_EQ(Registers().size(), 1u);
  EXPECT_EQ(Registers()[0].Index, RTC_STATUS_B);

  EFI_TIME New = Efi(2024, 3, 1, 8, 30, 0, EFI_UNSPECIFIED_TIMEZONE);
  ASSERT_EQ(Rt()->SetTime(&New), EFI_SUCCESS);
  EXPECT_EQ(Cmos().Peek(RTC_STATUS_B), kBcd24h | (kStatusBOtherBits & ~RTC_STATUS_B_SET));
  ASSERT_EQ(Rt()->GetTime(&Time, nullptr), EFI_SUCCESS);
  EXPECT_EQ(DateTimeText(Time), "2024-03-01 08:30:00");
}

INSTANTIATE_TEST_SUITE_P(Modes, ForeignMode,
                         testing::Values(ModeCase{"Binary24Hour", true, true},
                                         ModeCase{"Bcd12Hour", false, false},
                                         ModeCase{"Binary12Hour", true, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

struct SetCase {
  EFI_TIME Time;
  uint8_t Century, Year, Month, Day, Weekday, Hour, Minute, Second;
};

void PrintTo(const SetCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, "SetCase")
      .Field("Time", Case.Time)
      .Field("Century", Case.Century)
      .Field("Year", Case.Year)
      .Field("Month", Case.Month)
      .Field("Day", Case.Day)
      .Field("Weekday", Case.Weekday)
      .Field("Hour", Case.Hour)
      .Field("Minute", Case.Minute)
      .Field("Second", Case.Second);
}

class SetTimeWrites : public RtcTest, public testing::WithParamInterface<SetCase> {};

// Updates halted, the registers written century first with the weekday computed, updates
// resumed; each pair masked on its own, interrupts on in between. Status B holds every bit of a
// running clock in 24-hour BCD mode, and both of its writes keep them.
TEST_P(SetTimeWrites, HaltsWritesAndResumesTheClock) {
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  const uint8_t StatusB = kBcd24h | (kStatusBOtherBits & ~RTC_STATUS_B_SET);
  Cmos().Poke(RTC_STATUS_B, StatusB);
  EFI_TIME Time = GetParam().Time;
  ASSERT_EQ(Rt()->SetTime(&Time), EFI_SUCCESS);

  const SetCase& C = GetParam();
  const std::vector<std::pair<uint8_t, uint8_t>> Expected = {
      {RTC_STATUS_B, StatusB | RTC_STATUS_B_SET},
      {RTC_CENTURY, C.Century},
      {RTC_YEAR, C.Year},
      {RTC_MONTH, C.Month},
      {RTC_DAY_OF_MONTH, C.Day},
      {RTC_DAY_OF_WEEK, C.Weekday},
      {RTC_HOURS, C.Hour},
      {RTC_MINUTES, C.Minute},
      {RTC_SECONDS, C.Second},
      {RTC_STATUS_B, StatusB}};
  std::vector<std::pair<uint8_t, uint8_t>> Written;
  for (const RegisterAccess& A : RegisterWrites()) {
    Written.emplace_back(A.Index, A.Value);
  }
  EXPECT_EQ(Written, Expected);
  for (const RegisterAccess& A : Registers()) {
    EXPECT_FALSE(A.InterruptsAtIndex || A.InterruptsAtData);
  }
  const size_t Pairs = Registers().size();
  EXPECT_EQ(Trace().Count(sim::OnCpu(CpuOp::DisableInterrupts)), Pairs);
  EXPECT_EQ(Trace().Count(sim::OnCpu(CpuOp::EnableInterrupts)), Pairs);

  // The clock runs on from the new time.
  P.machine.clock.Advance(2 * sim::kSecond);
  EXPECT_EQ(Cmos().Time(), *CalendarTime(Time) + seconds{2});
}

INSTANTIATE_TEST_SUITE_P(
    Records, SetTimeWrites,
    testing::Values(SetCase{Efi(2024, 2, 29, 12, 0, 0), 0x20, 0x24, 0x02, 0x29, 5, 0x12, 0, 0},
                    SetCase{Efi(1999, 12, 31, 23, 59, 58), 0x19, 0x99, 0x12, 0x31, 6, 0x23, 0x59,
                            0x58},
                    // A Saturday at midnight: a calendar fact, not a board's repair default.
                    SetCase{Efi(2022, 1, 1, 0, 0, 0), 0x20, 0x22, 0x01, 0x01, 7, 0, 0, 0}),
    [](const auto& Info) {
      const EFI_TIME& T = Info.param.Time;
      char Name[32];
      std::snprintf(Name, sizeof Name, "On%04u_%02u_%02uAt%02u_%02u_%02u", T.Year, T.Month, T.Day,
                    T.Hour, T.Minute, T.Second);
      return std::string(Name);
    });

TEST_F(RtcTest, SetTimeRefusesInvalidRecordsWithoutTouchingTheClock) {
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  EFI_TIME Bad = Efi(2023, 5, 10, 14, 22, 5);
  Bad.Nanosecond = 1000000000;
  const EFI_TIME Other[] = {Bad, Efi(2023, 2, 29), Efi(1997, 1, 1), Efi(2023, 1, 1, 24),
                            Efi(2023, 1, 1, 0, 0, 0, 1441)};
  for (EFI_TIME Time : Other) {
    EXPECT_EQ(Rt()->SetTime(&Time), EFI_INVALID_PARAMETER) << DateTimeText(Time);
  }
  EXPECT_EQ(Rt()->SetTime(nullptr), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(RegisterWrites().empty());
  EXPECT_EQ(Log().Count("SetVariable"), 0u);
}

TEST_F(RtcTest, SetTimeAcceptsTheLastNanosecondAndGetTimeReportsZero) {
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  EFI_TIME Time = Efi(2023, 5, 10, 14, 22, 5, EFI_UNSPECIFIED_TIMEZONE);
  Time.Nanosecond = 999999999;
  ASSERT_EQ(Rt()->SetTime(&Time), EFI_SUCCESS);
  EFI_TIME Read = {};
  ASSERT_EQ(Rt()->GetTime(&Read, nullptr), EFI_SUCCESS);
  EXPECT_EQ(DateTimeText(Read), "2023-05-10 14:22:05");
  EXPECT_EQ(Read.Nanosecond, 0u);
}

// "EfiTime" in every state it can be found in, read at the clock check during start-up.
struct EfiTimeCase {
  const char* Name;
  std::optional<std::vector<uint8_t>> Stored;
  EFI_STATUS ReadFault; // EFI_SUCCESS: no fault
  int16_t TimeZone;
  uint8_t Daylight;
};

void PrintTo(const EfiTimeCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Stored", Case.Stored)
      .Field("ReadFault", test_support::Status{Case.ReadFault})
      .Field("TimeZone", Case.TimeZone)
      .Field("Daylight", Case.Daylight);
}

class EfiTimeRead : public RtcTest, public testing::WithParamInterface<EfiTimeCase> {};

TEST_P(EfiTimeRead, GivesTheStoredZoneOrTheDefaults) {
  const EfiTimeCase& Case = GetParam();
  if (Case.Stored) {
    Store(u"EfiTime", *Case.Stored);
  }
  if (Case.ReadFault != EFI_SUCCESS) {
    FailVariable(sim::FirmwareService::GetVariable, u"EfiTime", Case.ReadFault);
  }
  Cmos().SetTime(At(2023, 5, 10, 14, 22, 5));
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  for (int Call = 0; Call < 2; ++Call) {
    EFI_TIME Time = {};
    ASSERT_EQ(Rt()->GetTime(&Time, nullptr), EFI_SUCCESS);
    EXPECT_EQ(Time.TimeZone, Case.TimeZone);
    EXPECT_EQ(Time.Daylight, Case.Daylight);
  }
  // Asked once per load, by the clock check: neither GetTime call asks again.
  EXPECT_EQ(Log().Count("GetVariable"), 1u);
  EXPECT_EQ(Stored(u"EfiTime"), Case.Stored);
}

INSTANTIATE_TEST_SUITE_P(
    States, EfiTimeRead,
    testing::Values(EfiTimeCase{"Stored", TimeZoneBytes(-300, 1), EFI_SUCCESS, -300, 1},
                    EfiTimeCase{"Missing", std::nullopt, EFI_SUCCESS, EFI_UNSPECIFIED_TIMEZONE, 0},
                    EfiTimeCase{"Shorter", std::vector<uint8_t>{0xC4, 0xFF}, EFI_SUCCESS,
                                EFI_UNSPECIFIED_TIMEZONE, 0},
                    EfiTimeCase{"Longer", std::vector<uint8_t>{0xC4, 0xFF, 1, 0}, EFI_SUCCESS,
                                EFI_UNSPECIFIED_TIMEZONE, 0},
                    EfiTimeCase{"Unreadable", TimeZoneBytes(60, 0), EFI_DEVICE_ERROR,
                                EFI_UNSPECIFIED_TIMEZONE, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(RtcTest, SetTimeWritesEfiTimeOnlyWhenTheZoneOrDaylightChanges) {
  Store(u"EfiTime", TimeZoneBytes(60, 0));
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  EFI_TIME Time = Efi(2023, 5, 10, 14, 22, 5, 60, 0);
  ASSERT_EQ(Rt()->SetTime(&Time), EFI_SUCCESS);
  EXPECT_EQ(Log().Count("SetVariable"), 0u);

  Time.Daylight = EFI_TIME_IN_DAYLIGHT;
  ASSERT_EQ(Rt()->SetTime(&Time), EFI_SUCCESS);
  ASSERT_EQ(Log().Count("SetVariable"), 1u);
  EXPECT_EQ(Log().Of("SetVariable")[0].Arguments[2], RTC_VARIABLE_ATTRIBUTES);
  EXPECT_EQ(Stored(u"EfiTime"), TimeZoneBytes(60, EFI_TIME_IN_DAYLIGHT));

  EFI_TIME Read = {};
  ASSERT_EQ(Rt()->GetTime(&Read, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Read.Daylight, EFI_TIME_IN_DAYLIGHT);
  EXPECT_EQ(Log().Count("GetVariable"), 0u);
}

// A SetTime whose variable write fails has still set the clock: it reports EFI_DEVICE_ERROR,
// the one failure of SetTime that does not say the record was refused, whatever status the
// variable service gave. The cache keeps what the variable holds: GetTime does not claim the
// unsaved zone, and the same SetTime again tries the write again instead of finding it
// "unchanged" and reporting success.
class FailedEfiTimeWrite : public RtcTest, public testing::WithParamInterface<EFI_STATUS> {};

TEST_P(FailedEfiTimeWrite, IsADeviceErrorAndNotForgotten) {
  Store(u"EfiTime", TimeZoneBytes(0, 0));
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  FailVariable(sim::FirmwareService::SetVariable, u"EfiTime", GetParam());
  EFI_TIME Time = Efi(2024, 2, 29, 7, 45, 30, 60, 0);
  EXPECT_EQ(Rt()->SetTime(&Time), EFI_DEVICE_ERROR);
  EXPECT_EQ(Cmos().Time(), At(2024, 2, 29, 7, 45, 30));
  EFI_TIME Read = {};
  ASSERT_EQ(Rt()->GetTime(&Read, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Read.TimeZone, 0);
  EXPECT_EQ(Stored(u"EfiTime"), TimeZoneBytes(0, 0));

  P.firmware.Faults().Clear();
  ASSERT_EQ(Rt()->SetTime(&Time), EFI_SUCCESS);
  EXPECT_EQ(Stored(u"EfiTime"), TimeZoneBytes(60, 0));
  ASSERT_EQ(Rt()->GetTime(&Read, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Read.TimeZone, 60);
}

INSTANTIATE_TEST_SUITE_P(Statuses, FailedEfiTimeWrite,
                         testing::Values(EFI_INVALID_PARAMETER, EFI_OUT_OF_RESOURCES,
                                         EFI_DEVICE_ERROR, EFI_WRITE_PROTECTED,
                                         EFI_SECURITY_VIOLATION, EFI_NOT_FOUND, EFI_UNSUPPORTED),
                         [](const auto& Info) { return sim::StatusText(Info.param); });

// "EfiTime" found with attributes other than the clock's refuses every write with the clock's
// attributes. It is the driver's own variable under its own GUID: SetTime deletes it and
// writes it again, and only a failure after that is reported.
struct ForeignAttributesCase {
  const char* Name;
  UINT32 Attributes;
  bool AfterExitBootServices;
  EFI_STATUS Expected;
  std::optional<std::vector<uint8_t>> Left; // "EfiTime" afterwards, with the clock's attributes
};

void PrintTo(const ForeignAttributesCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Attributes", Case.Attributes)
      .Field("AfterExitBootServices", Case.AfterExitBootServices)
      .Field("Expected", test_support::Status{Case.Expected})
      .Field("Left", Case.Left);
}

class EfiTimeAttributes : public RtcTest,
                          public testing::WithParamInterface<ForeignAttributesCase> {};

TEST_P(EfiTimeAttributes, AreMadeTheClocksOwnOrTheFailureReported) {
  const ForeignAttributesCase& Case = GetParam();
  P.firmware.Variables().Put({u"EfiTime", RtcVariableGuid, Case.Attributes, TimeZoneBytes(0, 0)});
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  if (Case.AfterExitBootServices) {
    P.firmware.ExitBootServices();
  }
  EFI_TIME Time = Efi(2024, 2, 29, 7, 45, 30, -300, EFI_TIME_IN_DAYLIGHT);
  EXPECT_EQ(Rt()->SetTime(&Time), Case.Expected);
  EXPECT_EQ(Cmos().Time(), At(2024, 2, 29, 7, 45, 30));
  const sim::Variable* Left = P.firmware.Variables().Find(u"EfiTime", RtcVariableGuid);
  ASSERT_NE(Left, nullptr);
  EXPECT_EQ(Left->Attributes, Case.Left ? RTC_VARIABLE_ATTRIBUTES : Case.Attributes);
  EXPECT_EQ(Left->Data, Case.Left.value_or(TimeZoneBytes(0, 0)));
  // Later calls find the zone unchanged when it was stored, and need no variable call.
  Log().Clear();
  if (Case.Expected == EFI_SUCCESS) {
    EXPECT_EQ(Rt()->SetTime(&Time), EFI_SUCCESS);
    EXPECT_EQ(Log().Count("SetVariable"), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, EfiTimeAttributes,
    testing::Values(
        ForeignAttributesCase{"BootServiceOnly",
                              EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, false,
                              EFI_SUCCESS, TimeZoneBytes(-300, EFI_TIME_IN_DAYLIGHT)},
        ForeignAttributesCase{"Volatile",
                              EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, true,
                              EFI_SUCCESS, TimeZoneBytes(-300, EFI_TIME_IN_DAYLIGHT)},
        // At run time a boot-service variable is out of the caller's sight: it can be neither
        // deleted nor overwritten, and the clock holds the new time without its zone.
        ForeignAttributesCase{"BootServiceOnlyAtRunTime",
                              EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, true,
                              EFI_DEVICE_ERROR, std::nullopt}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
} // namespace rtc_test
