// SPDX-License-Identifier: BSD-2-Clause-Patent
// GetWakeupTime and SetWakeupTime: argument checks, the alarm registers, "RTCALARM", what
// GetWakeupTime reports, and the pending flag of an alarm that went off.
#include "platform/registers/rtc_registers.h"
#include "tests/firmware/conformance/cases.h"
#include "tests/firmware/conformance/clock_ports.h"
#include "tests/firmware/conformance/make_time.h"
#include "tests/firmware/conformance/report.h"
#include "tests/firmware/conformance/rtc_variables.h"
#include "tests/firmware/uefi_app/bytes.h"
#include "tests/firmware/uefi_app/firmware.h"

namespace {

// GetTime calls while waiting for the clock to reach an alarm two seconds ahead. A call takes
// some tens of microseconds under emulation; the bound leaves room for a loaded machine.
constexpr UINTN AlarmWaitCalls = 2000000;

struct WakeupRead {
  EFI_STATUS Status;
  BOOLEAN Enabled;
  BOOLEAN Pending;
  EFI_TIME Time;
};

WakeupRead GetWakeup() {
  WakeupRead Read = {};
  Read.Status = RuntimeServices->GetWakeupTime(&Read.Enabled, &Read.Pending, &Read.Time);
  return Read;
}

void CheckArguments() {
  BOOLEAN Flag;
  EFI_TIME Time;
  CheckStatus("GetWakeupTime.null_enabled", RuntimeServices->GetWakeupTime(nullptr, &Flag, &Time),
              EFI_INVALID_PARAMETER);
  CheckStatus("GetWakeupTime.null_pending", RuntimeServices->GetWakeupTime(&Flag, nullptr, &Time),
              EFI_INVALID_PARAMETER);
  CheckStatus("GetWakeupTime.null_time", RuntimeServices->GetWakeupTime(&Flag, &Flag, nullptr),
              EFI_INVALID_PARAMETER);
  CheckStatus("SetWakeupTime.enable_without_time", RuntimeServices->SetWakeupTime(TRUE, nullptr),
              EFI_INVALID_PARAMETER);
  CheckStatus("SetWakeupTime.disable_without_time", RuntimeServices->SetWakeupTime(FALSE, nullptr),
              EFI_SUCCESS);
  CheckValue("SetWakeupTime.disable_clears_alarm_enable",
             ReadClockRegister(RTC_STATUS_B) & RTC_STATUS_B_AIE, 0);

  struct Case {
    const char* Name;
    EFI_TIME Time;
    EFI_STATUS Expected;
  };
  const Case Records[] = {
      {"SetWakeupTime.accepts_2099", MakeTime(2099, 12, 31, 23, 59, 59), EFI_SUCCESS},
      {"SetWakeupTime.refuses_2100", MakeTime(2100, 1, 1, 0, 0, 0), EFI_INVALID_PARAMETER},
      {"SetWakeupTime.refuses_hour_24", MakeTime(2030, 1, 1, 24, 0, 0), EFI_INVALID_PARAMETER},
      {"SetWakeupTime.refuses_zone_1441", MakeTime(2030, 1, 1, 0, 0, 0, 1441),
       EFI_INVALID_PARAMETER},
  };
  for (const Case& Each : Records) {
    EFI_TIME Wakeup = Each.Time;
    CheckStatus(Each.Name, RuntimeServices->SetWakeupTime(FALSE, &Wakeup), Each.Expected);
  }
}

// The alarm's own record when "RTCALARM" is missing: the same on every board, and nothing to
// do with the date the clock check at load repairs the clock to. Written out here rather than
// taken from the driver's header, so that a wrong default in the driver shows.
constexpr EFI_TIME AlarmDefault = MakeTime(2022, 1, 1, 0, 0, 0);

// Without "RTCALARM" the alarm's default record is reported and stored.
void CheckDefaultRecord() {
  DeleteRtcVariable(u"RTCALARM");
  WakeupRead Read = GetWakeup();
  CheckStatus("GetWakeupTime.without_variable", Read.Status, EFI_SUCCESS);
  Check("GetWakeupTime.default_date",
        Read.Time.Year == AlarmDefault.Year && Read.Time.Month == AlarmDefault.Month &&
            Read.Time.Day == AlarmDefault.Day && Read.Time.TimeZone == AlarmDefault.TimeZone &&
            Read.Time.Daylight == AlarmDefault.Daylight);
  UINT8 Stored[16];
  VariableRead Variable = ReadRtcVariable(u"RTCALARM", Stored, sizeof(Stored));
  const UINT8 Default[16] = {0xE6, 0x07, 0, 1}; // AlarmDefault: 2022, day 1, zeros elsewhere
  Check("RTCALARM.default_stored", Variable.Status == EFI_SUCCESS && Variable.Size == 16 &&
                                       Variable.Attributes == RtcVariableAttributes &&
                                       SameBytes(Stored, Default, sizeof(Default)));
  // Once stored, the month is the clock's own.
  EFI_TIME Now = {};
  RuntimeServices->GetTime(&Now, nullptr);
  Read = GetWakeup();
  Check("GetWakeupTime.stored_default_with_clock_month", Read.Time.Year == AlarmDefault.Year &&
                                                             Read.Time.Day == AlarmDefault.Day &&
                                                             Read.Time.Month == Now.Month);
}

void CheckAlarmSet() {
  EFI_TIME Alarm = MakeTime(2030, 6, 15, 7, 30, 0, 60);
  CheckStatus("SetWakeupTime.enable", RuntimeServices->SetWakeupTime(TRUE, &Alarm), EFI_SUCCESS);
  UINT8 Registers[] = {ReadClockRegister(RTC_HOURS_ALARM), ReadClockRegister(RTC_MINUTES_ALARM),
                       ReadClockRegister(RTC_SECONDS_ALARM)};
  const UINT8 Expected[] = {0x07, 0x30, 0x00};
  CheckBytes("SetWakeupTime.alarm_registers", Registers, Expected, sizeof(Expected));
  CheckValue("SetWakeupTime.alarm_enable_set", ReadClockRegister(RTC_STATUS_B) & RTC_STATUS_B_AIE,
             RTC_STATUS_B_AIE);

  UINT8 Stored[16];
  VariableRead Variable = ReadRtcVariable(u"RTCALARM", Stored, sizeof(Stored));
  CheckValue("RTCALARM.size", Variable.Size, 16);
  CheckValue("RTCALARM.attributes", Variable.Attributes, RtcVariableAttributes);
  // Year 2030 (0x07EE) and Day 15, zone 60, zeros elsewhere.
  const UINT8 Want[16] = {0xEE, 0x07, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 60, 0, 0, 0};
  CheckBytes("RTCALARM.contents", Stored, Want, sizeof(Want));

  EFI_TIME Now = {};
  RuntimeServices->GetTime(&Now, nullptr);
  WakeupRead Read = GetWakeup();
  CheckStatus("GetWakeupTime.after_set", Read.Status, EFI_SUCCESS);
  CheckValue("GetWakeupTime.enabled", Read.Enabled, TRUE);
  Check("GetWakeupTime.reports_alarm",
        Read.Time.Year == 2030 && Read.Time.Month == Now.Month && Read.Time.Day == 15 &&
            Read.Time.Hour == 7 && Read.Time.Minute == 30 && Read.Time.Second == 0 &&
            Read.Time.Nanosecond == 0 && Read.Time.TimeZone == 60 && Read.Time.Daylight == 0);
}

// The clock sets its alarm flag at the alarm time even with the alarm interrupt off; the
// first GetWakeupTime reports it and, by reading register 0x0C, clears it.
void CheckPendingAlarm() {
  EFI_TIME Start = MakeTime(2024, 7, 4, 10, 0, 0);
  EFI_TIME Alarm = MakeTime(2024, 7, 4, 10, 0, 1);
  RuntimeServices->SetTime(&Start);
  CheckStatus("SetWakeupTime.disabled_with_time", RuntimeServices->SetWakeupTime(FALSE, &Alarm),
              EFI_SUCCESS);
  EFI_TIME Now = {};
  UINTN Calls = 0;
  do {
    RuntimeServices->GetTime(&Now, nullptr);
  } while (Now.Second < 2 && Now.Minute == 0 && ++Calls < AlarmWaitCalls);
  if (!Check("wakeup.clock_passed_alarm", Calls < AlarmWaitCalls)) {
    return;
  }
  WakeupRead First = GetWakeup();
  WakeupRead Second = GetWakeup();
  Check("GetWakeupTime.pending_after_alarm", First.Pending == TRUE && First.Enabled == FALSE);
  CheckValue("GetWakeupTime.pending_cleared_by_read", Second.Pending, FALSE);
}

} // namespace

void RunWakeupCases() {
  CheckArguments();
  CheckDefaultRecord();
  CheckAlarmSet();
  CheckPendingAlarm();
  RuntimeServices->SetWakeupTime(FALSE, nullptr);
}
