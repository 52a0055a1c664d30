// SPDX-License-Identifier: BSD-2-Clause-Patent
// The fault matrix of the clock services: each variable call of SetTime, GetWakeupTime and
// SetWakeupTime fails with each status the variable services may give. GetTime makes no
// firmware call once the entry has loaded the zone, so it has no row. Rows the driver's rules
// decide say "Decided:", rows left to this implementation say "Chosen:", mended rows "Mended:".
#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

#include "platform/registers/rtc_registers.h"
#include "rtc/rtc_variables.h"
#include "rtc/rtc_wakeup_services.h"
#include "sim/firmware/fault_injection.h"
#include "tests/support/calendar_time.h"
#include "tests/support/efi_time.h"
#include "tests/support/platform_test.h"

#include "fault_statuses.h"

namespace fault_matrix {
namespace {

using sim::FirmwareService;

std::vector<UINT8> Bytes(const void* Data, size_t Size) {
  const auto* First = static_cast<const UINT8*>(Data);
  return {First, First + Size};
}

// A started driver over a clock at 2023-05-10 14:00:00 with "EfiTime" at TimeZone 0 and an
// alarm stored for 2030-06-15 07:30:00, TimeZone 60.
class ClockFault : public test_support::PlatformTest,
                   public testing::WithParamInterface<EFI_STATUS> {
protected:
  void SetUp() override {
    P.machine.cmos.SetTime(test_support::At(2023, 5, 10, 14));
    Put(EfiTimeVariableName, RTC_VARIABLE_ATTRIBUTES, Bytes(&Zone, sizeof(Zone)));
    ASSERT_NO_FATAL_FAILURE(StartDriver());
    EFI_TIME Alarm = test_support::Efi(2030, 6, 15, 7, 30, 0, 60);
    ASSERT_EQ(P.Runtime()->SetWakeupTime(TRUE, &Alarm), EFI_SUCCESS);
    StoredAlarm = Stored(RtcAlarmVariableName);
    P.firmware.Log().Clear();
  }

  void Put(const CHAR16* Name, UINT32 Attributes, std::vector<UINT8> Data) {
    P.firmware.Variables().Put({Name, RtcVariableGuid, Attributes, std::move(Data)});
  }
  std::optional<std::vector<UINT8>> Stored(const CHAR16* Name) {
    const sim::Variable* V = P.firmware.Variables().Find(Name, RtcVariableGuid);
    return V != nullptr ? std::optional(V->Data) : std::nullopt;
  }
  void Fail(FirmwareService Service, const CHAR16* Name) {
    P.firmware.Faults().Fail(Service, GetParam(), std::u16string(Name));
  }
  EFI_TIME Now() {
    EFI_TIME Time = {};
    EXPECT_EQ(P.Runtime()->GetTime(&Time, nullptr), EFI_SUCCESS);
    return Time;
  }
  // A clock variable left with boot-service attributes only, which no write with the clock's
  // attributes replaces: "EfiTime" holding the zone the driver loaded, "RTCALARM" the alarm
  // SetUp stored.
  static constexpr UINT32 BootServiceOnly =
      EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
  std::vector<UINT8> Held(const CHAR16* Name) {
    return std::u16string_view(Name) == EfiTimeVariableName ? Bytes(&Zone, sizeof(Zone))
                                                            : *StoredAlarm;
  }
  void PutBootServiceOnly(const CHAR16* Name) {
    const std::vector<UINT8> Data = Held(Name);
    P.firmware.Variables().Erase(Name, RtcVariableGuid);
    Put(Name, BootServiceOnly, Data);
  }
  void ExpectBootServiceOnlyKept(const CHAR16* Name) {
    const sim::Variable* Left = P.firmware.Variables().Find(Name, RtcVariableGuid);
    ASSERT_NE(Left, nullptr);
    EXPECT_EQ(Left->Attributes, BootServiceOnly);
    EXPECT_EQ(Left->Data, Held(Name));
  }

  // The alarm the SetWakeupTime rows set, disabled, and the registers that hold it afterwards.
  EFI_STATUS SetNewAlarm() {
    EFI_TIME Alarm = test_support::Efi(2031, 1, 20, 18, 5, 45, -300);
    return P.Runtime()->SetWakeupTime(FALSE, &Alarm);
  }
  void ExpectNewAlarmInTheRegisters() {
    EXPECT_EQ(P.machine.cmos.Peek(RTC_HOURS_ALARM), 0x18);
    EXPECT_EQ(P.machine.cmos.Peek(RTC_MINUTES_ALARM), 0x05);
    EXPECT_EQ(P.machine.cmos.Peek(RTC_SECONDS_ALARM), 0x45);
    EXPECT_EQ(P.machine.cmos.Peek(RTC_STATUS_D) & RTC_STATUS_D_DATE_ALARM_MASK, 0x20);
    EXPECT_EQ(P.machine.cmos.Peek(RTC_STATUS_B) & RTC_STATUS_B_AIE, 0);
  }

  static constexpr TimeZoneRecord Zone = {0, 0};

  std::optional<std::vector<UINT8>> StoredAlarm;
};

class SetTimeZoneWrite : public ClockFault {};
TEST_P(SetTimeZoneWrite, IsADeviceErrorWithTheClockSet) {
  SCOPED_TRACE("Mended: SetTime returns EFI_DEVICE_ERROR when the clock was written and the "
               "zone could not be stored; the cache keeps what \"EfiTime\" holds");
  const std::optional<std::vector<UINT8>> Before = Stored(EfiTimeVariableName);
  Fail(FirmwareService::SetVariable, EfiTimeVariableName);
  EFI_TIME Time = test_support::Efi(2024, 2, 29, 7, 45, 30, -300);
  EXPECT_EQ(P.Runtime()->SetTime(&Time), EFI_DEVICE_ERROR);
  const EFI_TIME After = Now();
  EXPECT_EQ(After.Year, 2024);
  EXPECT_EQ(After.Day, 29);
  EXPECT_EQ(After.Hour, 7);
  EXPECT_EQ(After.TimeZone, 0);
  EXPECT_EQ(Stored(EfiTimeVariableName), Before);
}
FAULT_ROWS(SetTimeZoneWrite, SetVariableStatuses);

// "EfiTime" left with boot-service attributes only: the write with the clock's attributes
// fails, and the look at the variable's attributes fails too.
class SetTimeAttributeLookup : public ClockFault {};
TEST_P(SetTimeAttributeLookup, LeavesTheVariableAlone) {
  SCOPED_TRACE("Chosen: a variable whose attributes cannot be read is not deleted; SetTime "
               "reports EFI_DEVICE_ERROR");
  PutBootServiceOnly(EfiTimeVariableName);
  Fail(FirmwareService::GetVariable, EfiTimeVariableName);
  EFI_TIME Time = test_support::Efi(2024, 2, 29, 7, 45, 30, -300);
  EXPECT_EQ(P.Runtime()->SetTime(&Time), EFI_DEVICE_ERROR);
  EXPECT_EQ(Now().Year, 2024);
  ExpectBootServiceOnlyKept(EfiTimeVariableName);
}
FAULT_ROWS(SetTimeAttributeLookup, GetVariableStatuses);

// "EfiTime" left with boot-service attributes only, and every write of it failing: the write
// with the clock's attributes, the deletion and the write after it.
class SetTimeOverForeignEfiTime : public ClockFault {};
TEST_P(SetTimeOverForeignEfiTime, KeepsTheVariableAndIsADeviceError) {
  SCOPED_TRACE("Mended: the variable that cannot be deleted stays whole with its attributes; "
               "SetTime reports EFI_DEVICE_ERROR with the clock set");
  PutBootServiceOnly(EfiTimeVariableName);
  Fail(FirmwareService::SetVariable, EfiTimeVariableName);
  EFI_TIME Time = test_support::Efi(2024, 2, 29, 7, 45, 30, -300);
  EXPECT_EQ(P.Runtime()->SetTime(&Time), EFI_DEVICE_ERROR);
  const EFI_TIME After = Now();
  EXPECT_EQ(After.Year, 2024);
  EXPECT_EQ(After.TimeZone, 0);
  ExpectBootServiceOnlyKept(EfiTimeVariableName);
  // The write, the deletion and the write again, with one look at the attributes between.
  EXPECT_EQ(P.firmware.Log().Count("SetVariable"), 3u);
  EXPECT_EQ(P.firmware.Log().Count("GetVariable"), 1u);
}
FAULT_ROWS(SetTimeOverForeignEfiTime, SetVariableStatuses);

class GetWakeupTimeAlarmRead : public ClockFault {};
TEST_P(GetWakeupTimeAlarmRead, ReportsTheDefaultsOrTheClock) {
  SCOPED_TRACE("Decided: EFI_NOT_FOUND stores and reports the default record; any other error "
               "reports the clock's values and writes nothing; the call succeeds");
  Fail(FirmwareService::GetVariable, RtcAlarmVariableName);
  BOOLEAN Enabled = FALSE;
  BOOLEAN Pending = TRUE;
  EFI_TIME Alarm = {};
  ASSERT_EQ(P.Runtime()->GetWakeupTime(&Enabled, &Pending, &Alarm), EFI_SUCCESS);
  EXPECT_EQ(Enabled, TRUE);
  EXPECT_EQ(Alarm.Hour, 7);
  EXPECT_EQ(Alarm.Minute, 30);
  EXPECT_EQ(Alarm.TimeZone, 0);
  if (GetParam() == EFI_NOT_FOUND) {
    EXPECT_EQ(Alarm.Year, RtcAlarmDefaults.Year);
    EXPECT_EQ(Alarm.Month, 1);
    EXPECT_EQ(Alarm.Day, RtcAlarmDefaults.Day);
    EXPECT_EQ(Stored(RtcAlarmVariableName), Bytes(&RtcAlarmDefaults, sizeof(RtcAlarmDefaults)));
  } else {
    EXPECT_EQ(Alarm.Year, 2023);
    EXPECT_EQ(Alarm.Month, 5);
    EXPECT_EQ(Alarm.Day, 15);
    EXPECT_EQ(P.firmware.Log().Count("SetVariable"), 0u);
    EXPECT_EQ(Stored(RtcAlarmVariableName), StoredAlarm);
  }
}
FAULT_ROWS(GetWakeupTimeAlarmRead, GetVariableStatuses);

class GetWakeupTimeDefaultWrite : public ClockFault {};
TEST_P(GetWakeupTimeDefaultWrite, ReportsTheDefaultsAnyway) {
  SCOPED_TRACE("Decided: the default record's write is ignored; the defaults are reported and "
               "the call succeeds");
  P.firmware.Variables().Erase(RtcAlarmVariableName, RtcVariableGuid);
  Fail(FirmwareService::SetVariable, RtcAlarmVariableName);
  BOOLEAN Enabled = FALSE;
  BOOLEAN Pending = TRUE;
  EFI_TIME Alarm = {};
  ASSERT_EQ(P.Runtime()->GetWakeupTime(&Enabled, &Pending, &Alarm), EFI_SUCCESS);
  EXPECT_EQ(Alarm.Year, RtcAlarmDefaults.Year);
  EXPECT_EQ(Alarm.Day, RtcAlarmDefaults.Day);
  EXPECT_EQ(Alarm.Hour, 7);
  EXPECT_EQ(Stored(RtcAlarmVariableName), std::nullopt);
}
FAULT_ROWS(GetWakeupTimeDefaultWrite, SetVariableStatuses);

class SetWakeupTimeAlarmWrite : public ClockFault {};
TEST_P(SetWakeupTimeAlarmWrite, SucceedsWithTheRegistersSet) {
  SCOPED_TRACE("Decided: \"RTCALARM\" not writable is ignored; the registers hold the new alarm "
               "and the call succeeds");
  Fail(FirmwareService::SetVariable, RtcAlarmVariableName);
  EXPECT_EQ(SetNewAlarm(), EFI_SUCCESS);
  ExpectNewAlarmInTheRegisters();
  EXPECT_EQ(Stored(RtcAlarmVariableName), StoredAlarm);
}
FAULT_ROWS(SetWakeupTimeAlarmWrite, SetVariableStatuses);

// "RTCALARM" left with boot-service attributes only: the write with the clock's attributes
// fails, and the look at the variable's attributes fails too.
class SetWakeupTimeAttributeLookup : public ClockFault {};
TEST_P(SetWakeupTimeAttributeLookup, LeavesTheVariableAlone) {
  SCOPED_TRACE("Chosen: a variable whose attributes cannot be read is not deleted; "
               "SetWakeupTime succeeds with the registers set");
  PutBootServiceOnly(RtcAlarmVariableName);
  Fail(FirmwareService::GetVariable, RtcAlarmVariableName);
  EXPECT_EQ(SetNewAlarm(), EFI_SUCCESS);
  ExpectNewAlarmInTheRegisters();
  ExpectBootServiceOnlyKept(RtcAlarmVariableName);
}
FAULT_ROWS(SetWakeupTimeAttributeLookup, GetVariableStatuses);

// "RTCALARM" left with boot-service attributes only, and every write of it failing: the write
// with the clock's attributes, the deletion and the write after it.
class SetWakeupTimeOverForeignRtcAlarm : public ClockFault {};
TEST_P(SetWakeupTimeOverForeignRtcAlarm, KeepsTheVariableAndSucceeds) {
  SCOPED_TRACE("Mended: the variable that cannot be deleted stays whole with its attributes; "
               "not writable, it is ignored and the call succeeds with the registers set");
  PutBootServiceOnly(RtcAlarmVariableName);
  Fail(FirmwareService::SetVariable, RtcAlarmVariableName);
  EXPECT_EQ(SetNewAlarm(), EFI_SUCCESS);
  ExpectNewAlarmInTheRegisters();
  ExpectBootServiceOnlyKept(RtcAlarmVariableName);
  // The write, the deletion and the write again, with one look at the attributes between.
  EXPECT_EQ(P.firmware.Log().Count("SetVariable"), 3u);
  EXPECT_EQ(P.firmware.Log().Count("GetVariable"), 1u);
}
FAULT_ROWS(SetWakeupTimeOverForeignRtcAlarm, SetVariableStatuses);

// "RTCALARM" left with boot-service attributes only is deleted, and the write after the
// deletion fails.
class SetWakeupTimeRewrite : public ClockFault {};
TEST_P(SetWakeupTimeRewrite, LeavesTheVariableMissingAndTheDefaultsFollow) {
  SCOPED_TRACE("Mended: the variable deleted and not written again is missing; the call "
               "succeeds with the registers set, and the next GetWakeupTime reports and stores "
               "the defaults");
  PutBootServiceOnly(RtcAlarmVariableName);
  // The write with the clock's attributes and the deletion go through; the third fails.
  P.firmware.Faults().Fail(FirmwareService::SetVariable, GetParam(),
                           std::u16string(RtcAlarmVariableName), sim::FaultWindow{3, 1});
  EXPECT_EQ(SetNewAlarm(), EFI_SUCCESS);
  ExpectNewAlarmInTheRegisters();
  EXPECT_EQ(Stored(RtcAlarmVariableName), std::nullopt);

  BOOLEAN Enabled = TRUE;
  BOOLEAN Pending = TRUE;
  EFI_TIME Alarm = {};
  ASSERT_EQ(P.Runtime()->GetWakeupTime(&Enabled, &Pending, &Alarm), EFI_SUCCESS);
  EXPECT_EQ(Alarm.Year, RtcAlarmDefaults.Year);
  EXPECT_EQ(Alarm.Day, RtcAlarmDefaults.Day);
  EXPECT_EQ(Alarm.Hour, 18);
  EXPECT_EQ(Stored(RtcAlarmVariableName), Bytes(&RtcAlarmDefaults, sizeof(RtcAlarmDefaults)));
}
FAULT_ROWS(SetWakeupTimeRewrite, SetVariableStatuses);

} // namespace
} // namespace fault_matrix
