// SPDX-License-Identifier: BSD-2-Clause-Patent
// GetWakeupTime and SetWakeupTime on the simulated machine: the alarm registers, status D's
// bits 6-7, the alarm enable and pending flag, "RTCALARM" and its defaults.
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/registers/rtc_registers.h"
#include "rtc/rtc_variables.h"
#include "rtc/rtc_wakeup_services.h"
#include "rtc_test_support.h"
#include "tests/support/case_printer.h"

namespace rtc_test {
namespace {

using sim::Direction;

std::vector<uint8_t> AlarmBytes(const RtcAlarmRecord& Record) {
  std::vector<uint8_t> Bytes(sizeof(Record));
  std::memcpy(Bytes.data(), &Record, sizeof(Record));
  return Bytes;
}

RtcAlarmRecord AlarmRecord(uint16_t Year, uint8_t Day, int16_t TimeZone, uint8_t Daylight) {
  RtcAlarmRecord Record = {};
  Record.Year = Year;
  Record.Day = Day;
  Record.TimeZone = TimeZone;
  Record.Daylight = Daylight;
  return Record;
}

class WakeupTest : public RtcTest {
protected:
  struct Alarm {
    EFI_STATUS Status;
    BOOLEAN Enabled;
    BOOLEAN Pending;
    EFI_TIME Time;
  };

  Alarm Get() {
    Alarm A = {};
    A.Enabled = 0xAA;
    A.Pending = 0xAA;
    A.Status = Rt()->GetWakeupTime(&A.Enabled, &A.Pending, &A.Time);
    return A;
  }
};

TEST_F(WakeupTest, SetThenGetRoundTripsWithTheClocksMonth) {
  Cmos().SetTime(At(2030, 5, 2, 6, 0, 0));
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  Cmos().Poke(RTC_STATUS_D, 0xFF);
  EFI_TIME Time = Efi(2030, 6, 15, 7, 30, 0, 60, 0);
  ASSERT_EQ(Rt()->SetWakeupTime(TRUE, &Time), EFI_SUCCESS);

  EXPECT_EQ(Cmos().Peek(RTC_HOURS_ALARM), 0x07);
  EXPECT_EQ(Cmos().Peek(RTC_MINUTES_ALARM), 0x30);
  EXPECT_EQ(Cmos().Peek(RTC_SECONDS_ALARM), 0x00);
  EXPECT_EQ(Cmos().Peek(RTC_STATUS_D), 0xC0 | 0x15);
  EXPECT_EQ(Cmos().Peek(RTC_STATUS_B), RTC_STATUS_B_24HR | RTC_STATUS_B_AIE);
  EXPECT_EQ(Stored(u"RTCALARM"), AlarmBytes(AlarmRecord(2030, 15, 60, 0)));

  const Alarm A = Get();
  ASSERT_EQ(A.Status, EFI_SUCCESS);
  EXPECT_EQ(A.Enabled, TRUE);
  EXPECT_EQ(A.Pending, FALSE);
  EXPECT_EQ(DateTimeText(A.Time), "2030-05-15 07:30:00"); // the month is the clock's
  EXPECT_EQ(A.Time.TimeZone, 60);
  EXPECT_EQ(A.Time.Nanosecond, 0u);
}

// SetWakeupTime's register sequence: updates halted unless they already were, the alarm written
// with status D's bits 6-7 kept, the pending flag cleared, and one write of status B that
// resumes the clock, sets the enable as asked and clears the periodic and update-ended
// interrupts, keeping bits 0-3. Status B and D start with every bit set that a running or a
// halted clock in 24-hour BCD mode can have, so that each bit kept and each cleared shows.
struct AlarmWriteCase {
  const char* Name;
  BOOLEAN Enable;
  uint8_t StatusB;
  std::vector<std::pair<uint8_t, uint8_t>> Writes;
};

void PrintTo(const AlarmWriteCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Enable", Case.Enable)
      .Field("StatusB", Case.StatusB)
      .Field("Writes", Case.Writes);
}

class AlarmWrites : public WakeupTest, public testing::WithParamInterface<AlarmWriteCase> {};

TEST_P(AlarmWrites, HaltTheClockWriteTheAlarmAndResumeInOneWrite) {
  const AlarmWriteCase& Case = GetParam();
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  Cmos().Poke(RTC_STATUS_B, Case.StatusB);
  Cmos().Poke(RTC_STATUS_D, 0xFF);
  EFI_TIME Time = Efi(2031, 1, 9, 23, 5, 59);
  ASSERT_EQ(Rt()->SetWakeupTime(Case.Enable, &Time), EFI_SUCCESS);

  std::vector<std::pair<uint8_t, uint8_t>> Writes;
  for (const RegisterAccess& A : RegisterWrites()) {
    Writes.emplace_back(A.Index, A.Value);
  }
  EXPECT_EQ(Writes, Case.Writes);
  const std::vector<RegisterAccess> All = Registers();
  const auto ClearFlags = std::find_if(All.begin(), All.end(), [](const RegisterAccess& A) {
    return A.Index == RTC_STATUS_C && A.Dir == Direction::Read;
  });
  ASSERT_NE(ClearFlags, All.end());
  EXPECT_EQ(All.back().Index, RTC_STATUS_B);
  EXPECT_LT(ClearFlags - All.begin(), static_cast<long>(All.size()) - 1);
}

constexpr uint8_t kRunning = RTC_STATUS_B_24HR | (kStatusBOtherBits & ~RTC_STATUS_B_SET);
constexpr uint8_t kHalted = RTC_STATUS_B_24HR | kStatusBOtherBits;
constexpr uint8_t kKept = kRunning & 0x0F;

INSTANTIATE_TEST_SUITE_P(
    Clocks, AlarmWrites,
    testing::Values(AlarmWriteCase{"EnableOnARunningClock",
                                   TRUE,
                                   kRunning,
                                   {{RTC_STATUS_B, kHalted},
                                    {RTC_HOURS_ALARM, 0x23},
                                    {RTC_MINUTES_ALARM, 0x05},
                                    {RTC_SECONDS_ALARM, 0x59},
                                    {RTC_STATUS_D, 0xC0 | 0x09},
                                    {RTC_STATUS_B, RTC_STATUS_B_AIE | kKept}}},
                    // Already halted: no write halts it, and the alarm enable goes.
                    AlarmWriteCase{"DisableOnAHaltedClock",
                                   FALSE,
                                   kHalted,
                                   {{RTC_HOURS_ALARM, 0x23},
                                    {RTC_MINUTES_ALARM, 0x05},
                                    {RTC_SECONDS_ALARM, 0x59},
                                    {RTC_STATUS_D, 0xC0 | 0x09},
                                    {RTC_STATUS_B, kKept}}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(WakeupTest, DisableWithoutATimeTouchesOnlyStatusB) {
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  EFI_TIME Time = Efi(2030, 6, 15, 7, 30, 0);
  ASSERT_EQ(Rt()->SetWakeupTime(TRUE, &Time), EFI_SUCCESS);
  Log().Clear();
  Trace().Clear();
  ASSERT_EQ(Rt()->SetWakeupTime(FALSE, nullptr), EFI_SUCCESS);
  EXPECT_EQ(Cmos().Peek(RTC_STATUS_B) & RTC_STATUS_B_AIE, 0);
  EXPECT_EQ(Cmos().Peek(RTC_HOURS_ALARM), 0x07);
  for (const RegisterAccess& A : RegisterWrites()) {
    EXPECT_EQ(A.Index, RTC_STATUS_B);
  }
  EXPECT_EQ(Log().Count("SetVariable"), 0u);
  EXPECT_EQ(Stored(u"RTCALARM"), AlarmBytes(AlarmRecord(2030, 15, 0, 0)));
}

// The last alarm the clock's century register can hold.
TEST_F(WakeupTest, SetAcceptsTheLastSecondOf2099) {
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  EFI_TIME Time = Efi(2099, 12, 31, 23, 59, 59);
  ASSERT_EQ(Rt()->SetWakeupTime(TRUE, &Time), EFI_SUCCESS);
  EXPECT_EQ(Cmos().Peek(RTC_HOURS_ALARM), 0x23);
  EXPECT_EQ(Cmos().Peek(RTC_MINUTES_ALARM), 0x59);
  EXPECT_EQ(Cmos().Peek(RTC_SECONDS_ALARM), 0x59);
  EXPECT_EQ(Cmos().Peek(RTC_STATUS_D) & RTC_STATUS_D_DATE_ALARM_MASK, 0x31);
  EXPECT_NE(Cmos().Peek(RTC_STATUS_B) & RTC_STATUS_B_AIE, 0);
  EXPECT_EQ(Stored(u"RTCALARM"), AlarmBytes(AlarmRecord(2099, 31, 0, 0)));
}

struct RefusedCase {
  const char* Name;
  BOOLEAN Enable;
  std::optional<EFI_TIME> Time;
};

void PrintTo(const RefusedCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name).Field("Enable", Case.Enable).Field("Time", Case.Time);
}

class SetWakeupArguments : public WakeupTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(SetWakeupArguments, AreCheckedBeforeAnythingIsWritten) {
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  const RefusedCase& Case = GetParam();
  std::optional<EFI_TIME> Time = Case.Time;
  EXPECT_EQ(Rt()->SetWakeupTime(Case.Enable, Time ? &*Time : nullptr), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(RegisterWrites().empty());
  EXPECT_EQ(Log().Count("SetVariable"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Arguments, SetWakeupArguments,
                         testing::Values(RefusedCase{"Year2100", TRUE, Efi(2100, 1, 1)},
                                         RefusedCase{"InvalidDate", FALSE, Efi(2031, 4, 31)},
                                         RefusedCase{"InvalidZone", TRUE,
                                                     Efi(2031, 4, 1, 0, 0, 0, 2046)},
                                         RefusedCase{"EnableWithoutTime", TRUE, std::nullopt}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(WakeupTest, ClockInAnotherModeIsADeviceErrorForBoth) {
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  Cmos().PresetMode(true, true);
  Trace().Clear();
  BOOLEAN Enabled, Pending;
  EFI_TIME Time = Efi(2030, 6, 15, 7, 30, 0);
  EXPECT_EQ(Rt()->GetWakeupTime(&Enabled, &Pending, &Time), EFI_DEVICE_ERROR);
  EXPECT_EQ(Rt()->GetWakeupTime(nullptr, &Pending, &Time), EFI_INVALID_PARAMETER);
  // Refused before the arguments are looked at.
  EXPECT_EQ(Rt()->SetWakeupTime(TRUE, nullptr), EFI_DEVICE_ERROR);
  EXPECT_TRUE(RegisterWrites().empty());
}

TEST_F(WakeupTest, GetRefusesNullPointers) {
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  BOOLEAN Flag;
  EFI_TIME Time;
  EXPECT_EQ(Rt()->GetWakeupTime(nullptr, &Flag, &Time), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt()->GetWakeupTime(&Flag, nullptr, &Time), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Rt()->GetWakeupTime(&Flag, &Flag, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_TRUE(Registers().empty());
}

// The alarm registers are read with interrupts masked from before the update wait; what
// follows them (status D, month, B, C, year, century) runs with interrupts as they were.
TEST_F(WakeupTest, GetMasksInterruptsAroundTheAlarmRegistersOnly) {
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  ASSERT_EQ(Get().Status, EFI_SUCCESS);
  const Outer On = Outer::InterruptsOn;
  const Outer Off = Outer::InterruptsOff;
  EXPECT_EQ(
      sim::TraceMismatch(Trace().Records(), Join({MaskedRead(RTC_STATUS_B, RTC_STATUS_B_24HR, On),
                                                  {sim::Cpu(sim::CpuOp::DisableInterrupts)},
                                                  MaskedRead(RTC_STATUS_A, 0x26, Off),
                                                  MaskedRead(RTC_HOURS_ALARM, {}, Off),
                                                  MaskedRead(RTC_MINUTES_ALARM, {}, Off),
                                                  MaskedRead(RTC_SECONDS_ALARM, {}, Off),
                                                  {sim::Cpu(sim::CpuOp::EnableInterrupts)},
                                                  MaskedRead(RTC_STATUS_D, {}, On),
                                                  MaskedRead(RTC_MONTH, {}, On),
                                                  MaskedRead(RTC_STATUS_B, {}, On),
                                                  MaskedRead(RTC_STATUS_C, {}, On),
                                                  MaskedRead(RTC_YEAR, {}, On),
                                                  MaskedRead(RTC_CENTURY, {}, On)})),
      "");
  EXPECT_TRUE(P.machine.cpu.InterruptsEnabled());
}

TEST_F(WakeupTest, MissingVariableIsCreatedWithTheDefaultsAndThenUsed) {
  Cmos().SetTime(At(2024, 7, 20, 10, 0, 0));
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  Cmos().Poke(RTC_HOURS_ALARM, 0x05);
  Cmos().Poke(RTC_MINUTES_ALARM, 0x45);
  Cmos().Poke(RTC_SECONDS_ALARM, 0x30);
  Alarm A = Get();
  ASSERT_EQ(A.Status, EFI_SUCCESS);
  EXPECT_EQ(DateTimeText(A.Time), "2022-01-01 05:45:30");
  EXPECT_EQ(A.Time.TimeZone, 0);
  EXPECT_EQ(A.Time.Daylight, 0);
  EXPECT_EQ(Stored(u"RTCALARM"), AlarmBytes(AlarmRecord(2022, 1, 0, 0)));

  A = Get();
  EXPECT_EQ(DateTimeText(A.Time), "2022-07-01 05:45:30");
  EXPECT_EQ(Log().Count("SetVariable"), 1u);
}

struct VariableCase {
  const char* Name;
  std::optional<std::vector<uint8_t>> Stored;
  EFI_STATUS ReadFault;
  EFI_STATUS WriteFault;
  const char* Reported;
  int16_t TimeZone;
};

void PrintTo(const VariableCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Stored", Case.Stored)
      .Field("ReadFault", test_support::Status{Case.ReadFault})
      .Field("WriteFault", test_support::Status{Case.WriteFault})
      .Field("Reported", Case.Reported)
      .Field("TimeZone", Case.TimeZone);
}

class AlarmVariable : public WakeupTest, public testing::WithParamInterface<VariableCase> {};

// Register 0x0D holds day 0x29 of the clock's alarm; the clock reads 2024-07-20.
TEST_P(AlarmVariable, MergesWhatCanBeReadAndNeverFails) {
  const VariableCase& Case = GetParam();
  if (Case.Stored) {
    Store(u"RTCALARM", *Case.Stored);
  }
  Cmos().SetTime(At(2024, 7, 20, 10, 0, 0));
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  Cmos().Poke(RTC_HOURS_ALARM, 0x05);
  Cmos().Poke(RTC_MINUTES_ALARM, 0x45);
  Cmos().Poke(RTC_SECONDS_ALARM, 0x30);
  Cmos().Poke(RTC_STATUS_D, 0xC0 | 0x29);
  if (Case.ReadFault != EFI_SUCCESS) {
    FailVariable(sim::FirmwareService::GetVariable, u"RTCALARM", Case.ReadFault);
  }
  if (Case.WriteFault != EFI_SUCCESS) {
    FailVariable(sim::FirmwareService::SetVariable, u"RTCALARM", Case.WriteFault);
  }
  const Alarm A = Get();
  ASSERT_EQ(A.Status, EFI_SUCCESS);
  EXPECT_EQ(DateTimeText(A.Time), Case.Reported);
  EXPECT_EQ(A.Time.TimeZone, Case.TimeZone);
}

INSTANTIATE_TEST_SUITE_P(
    States, AlarmVariable,
    testing::Values(
        VariableCase{"Stored", AlarmBytes(AlarmRecord(2031, 3, -120, 1)), EFI_SUCCESS, EFI_SUCCESS,
                     "2031-07-03 05:45:30", -120},
        VariableCase{"MissingAndNotWritable", std::nullopt, EFI_SUCCESS, EFI_WRITE_PROTECTED,
                     "2022-01-01 05:45:30", 0},
        VariableCase{"Unreadable", AlarmBytes(AlarmRecord(2031, 3, -120, 1)), EFI_DEVICE_ERROR,
                     EFI_SUCCESS, "2024-07-29 05:45:30", 0},
        // A shorter record would leave part of the buffer unread: the clock's values stand.
        VariableCase{"Shorter", std::vector<uint8_t>{0xEF, 0x07, 0, 3}, EFI_SUCCESS, EFI_SUCCESS,
                     "2024-07-29 05:45:30", 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// "RTCALARM" found with attributes other than the clock's refuses every write with the clock's
// attributes, and would keep the year, day, time zone and daylight flags it holds under every
// later alarm. SetWakeupTime deletes it and writes it again; where it can be neither (a
// boot-service variable at run time, out of the caller's sight) it stays. Either way the call
// succeeds: the alarm registers are what it sets.
struct AlarmAttributesCase {
  const char* Name;
  UINT32 Attributes;
  bool AfterExitBootServices;
  bool Rewritten;
  // GetWakeupTime afterwards, in May 2030.
  const char* Reported;
  int16_t TimeZone;
  uint8_t Daylight;
};

void PrintTo(const AlarmAttributesCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Attributes", Case.Attributes)
      .Field("AfterExitBootServices", Case.AfterExitBootServices)
      .Field("Rewritten", Case.Rewritten)
      .Field("Reported", Case.Reported)
      .Field("TimeZone", Case.TimeZone)
      .Field("Daylight", Case.Daylight);
}

class AlarmAttributes : public WakeupTest,
                        public testing::WithParamInterface<AlarmAttributesCase> {};

TEST_P(AlarmAttributes, AreMadeTheClocksOwnOrLeftWhereOutOfSight) {
  const AlarmAttributesCase& Case = GetParam();
  const std::vector<uint8_t> Old = AlarmBytes(AlarmRecord(2031, 3, -120, EFI_TIME_IN_DAYLIGHT));
  P.firmware.Variables().Put({u"RTCALARM", RtcVariableGuid, Case.Attributes, Old});
  Cmos().SetTime(At(2030, 5, 2, 6, 0, 0));
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  if (Case.AfterExitBootServices) {
    P.firmware.ExitBootServices();
  }
  EFI_TIME Time = Efi(2030, 6, 15, 7, 30, 0, 60, EFI_TIME_ADJUST_DAYLIGHT);
  ASSERT_EQ(Rt()->SetWakeupTime(TRUE, &Time), EFI_SUCCESS);

  EXPECT_EQ(Cmos().Peek(RTC_HOURS_ALARM), 0x07);
  EXPECT_EQ(Cmos().Peek(RTC_MINUTES_ALARM), 0x30);
  EXPECT_EQ(Cmos().Peek(RTC_STATUS_D) & RTC_STATUS_D_DATE_ALARM_MASK, 0x15);
  const sim::Variable* Left = P.firmware.Variables().Find(u"RTCALARM", RtcVariableGuid);
  ASSERT_NE(Left, nullptr);
  EXPECT_EQ(Left->Attributes, Case.Rewritten ? RTC_VARIABLE_ATTRIBUTES : Case.Attributes);
  EXPECT_EQ(Left->Data,
            Case.Rewritten ? AlarmBytes(AlarmRecord(2030, 15, 60, EFI_TIME_ADJUST_DAYLIGHT)) : Old);

  const Alarm A = Get();
  ASSERT_EQ(A.Status, EFI_SUCCESS);
  EXPECT_EQ(DateTimeText(A.Time), Case.Reported);
  EXPECT_EQ(A.Time.TimeZone, Case.TimeZone);
  EXPECT_EQ(A.Time.Daylight, Case.Daylight);
  // The variable holds the clock's attributes from then on: the next alarm is one write.
  if (Case.Rewritten) {
    Log().Clear();
    ASSERT_EQ(Rt()->SetWakeupTime(TRUE, &Time), EFI_SUCCESS);
    EXPECT_EQ(Log().Count("SetVariable"), 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Attributes, AlarmAttributes,
    testing::Values(AlarmAttributesCase{"BootServiceOnly",
                                        EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS,
                                        false, true, "2030-05-15 07:30:00", 60,
                                        EFI_TIME_ADJUST_DAYLIGHT},
                    AlarmAttributesCase{
                        "Volatile", EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                        true, true, "2030-05-15 07:30:00", 60, EFI_TIME_ADJUST_DAYLIGHT},
                    // Out of sight at run time, the variable reads as missing: GetWakeupTime
                    // reports the defaults, and cannot store them either.
                    AlarmAttributesCase{"BootServiceOnlyAtRunTime",
                                        EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS,
                                        true, false, "2022-01-01 07:30:00", 0, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Register 0x0D's day read without a digit check would turn a byte that is no BCD day into a
// plausible one (0x1A as day 20, 0x3F as 45): it reads as 0, as the other BCD registers do.
TEST_F(WakeupTest, AlarmDayThatIsNotBcdReadsAsZero) {
  const std::pair<uint8_t, uint8_t> Cases[] = {
      {0x1A, 0}, {0x3F, 0}, {0xC0 | 0x31, 31}, {0x80 | 0x09, 9}};
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  FailVariable(sim::FirmwareService::GetVariable, u"RTCALARM", EFI_DEVICE_ERROR);
  for (const auto& [Register, Day] : Cases) {
    Cmos().Poke(RTC_STATUS_D, Register);
    const Alarm A = Get();
    ASSERT_EQ(A.Status, EFI_SUCCESS);
    EXPECT_EQ(A.Time.Day, Day) << "register 0x0D = " << int{Register};
  }
}

TEST_F(WakeupTest, PendingFlagIsReportedOnceAndClearedBySetWakeupTime) {
  Cmos().SetTime(At(2030, 6, 15, 7, 29, 58));
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  EFI_TIME Time = Efi(2030, 6, 15, 7, 30, 0);
  ASSERT_EQ(Rt()->SetWakeupTime(TRUE, &Time), EFI_SUCCESS);
  P.machine.clock.Advance(3 * sim::kSecond);
  ASSERT_NE(Cmos().Peek(RTC_STATUS_C) & RTC_STATUS_C_AF, 0);

  EXPECT_EQ(Get().Pending, TRUE);
  EXPECT_EQ(Get().Pending, FALSE);

  // Fired again, then only disabled: the disable clears the flag as well.
  Cmos().Poke(RTC_STATUS_C, RTC_STATUS_C_AF);
  ASSERT_EQ(Rt()->SetWakeupTime(FALSE, nullptr), EFI_SUCCESS);
  const Alarm A = Get();
  EXPECT_EQ(A.Pending, FALSE);
  EXPECT_EQ(A.Enabled, FALSE);
}

TEST_F(WakeupTest, StuckUpdateReinitialisesAndReportsTheAlarmDisabled) {
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  EFI_TIME Time = Efi(2030, 6, 15, 7, 30, 0);
  ASSERT_EQ(Rt()->SetWakeupTime(TRUE, &Time), EFI_SUCCESS);
  Cmos().SetUpdateNeverEnds(true);
  const Alarm A = Get();
  ASSERT_EQ(A.Status, EFI_SUCCESS);
  EXPECT_EQ(A.Enabled, FALSE);
  EXPECT_EQ(A.Time.Hour, 7);
  EXPECT_EQ(A.Time.Minute, 30);
  EXPECT_EQ(Cmos().Peek(RTC_STATUS_B), RTC_STATUS_B_24HR);
}

} // namespace
} // namespace rtc_test
