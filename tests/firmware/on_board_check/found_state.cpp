// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/firmware/on_board_check/found_state.h"

#include "board/board_settings.h"
#include "platform/hardware.h"
#include "platform/registers/chipset_window.h"
#include "platform/registers/rtc_registers.h"
#include "tests/firmware/conformance/clock_ports.h"
#include "tests/firmware/conformance/rtc_variables.h"
#include "tests/firmware/uefi_app/bytes.h"
#include "tests/firmware/uefi_app/console.h"
#include "tests/firmware/uefi_app/firmware.h"

namespace {

constexpr UINT8 AlarmIndices[] = {RTC_SECONDS_ALARM, RTC_MINUTES_ALARM, RTC_HOURS_ALARM,
                                  RTC_STATUS_B, RTC_STATUS_D};

// GetTime calls while waiting for the clock's second to turn over, which it does within one
// second; a call takes some microseconds on a board, tens of them under emulation.
constexpr UINTN TurnOverCalls = 2000000;

// The PM timer wraps after 2^32 counts (20 minutes); the cases take seconds.
constexpr UINT32 LongestRunSeconds = 600;

UINT32 PmTimer() {
  return MmioRead32(BOARD_CHIPSET_MMIO_BASE + WINDOW_PM_TIMER.Offset);
}

// Waits for GetTime's second to change; the time it then reads, and the PM timer's count at
// that moment. False where GetTime fails or the second does not change.
bool NextSecond(EFI_TIME& Time, UINT32& Timer) {
  EFI_TIME First = {};
  if (RuntimeServices->GetTime(&First, nullptr) != EFI_SUCCESS) {
    return false;
  }
  for (UINTN Calls = 0; Calls < TurnOverCalls; ++Calls) {
    if (RuntimeServices->GetTime(&Time, nullptr) != EFI_SUCCESS) {
      return false;
    }
    if (Time.Second != First.Second) {
      Timer = PmTimer();
      return true;
    }
  }
  return false;
}

bool IsLeapYear(UINT16 Year) {
  return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0;
}

UINT8 DaysInMonth(UINT16 Year, UINT8 Month) {
  constexpr UINT8 Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return Month == 2 && IsLeapYear(Year) ? 29 : Days[Month - 1];
}

// A valid time Seconds later, on the calendar.
EFI_TIME Later(EFI_TIME Time, UINT32 Seconds) {
  const UINT32 TotalSeconds = Time.Second + Seconds;
  const UINT32 TotalMinutes = Time.Minute + TotalSeconds / 60;
  const UINT32 TotalHours = Time.Hour + TotalMinutes / 60;
  Time.Second = static_cast<UINT8>(TotalSeconds % 60);
  Time.Minute = static_cast<UINT8>(TotalMinutes % 60);
  Time.Hour = static_cast<UINT8>(TotalHours % 24);
  for (UINT32 Days = TotalHours / 24; Days > 0; --Days) {
    if (++Time.Day > DaysInMonth(Time.Year, Time.Month)) {
      Time.Day = 1;
      if (++Time.Month > 12) {
        Time.Month = 1;
        ++Time.Year;
      }
    }
  }
  return Time;
}

Line& TimeText(Line& Out, const EFI_TIME& Time) {
  Out.Decimal(Time.Year).Text("-").Decimal(Time.Month).Text("-").Decimal(Time.Day).Text(" ");
  Out.Decimal(Time.Hour).Text(":").Decimal(Time.Minute).Text(":").Decimal(Time.Second);
  return Out.Text(" zone ").Decimal(Time.TimeZone).Text(" daylight ").Hex(Time.Daylight);
}

void CannotKeep(const char* What, const char* Why, EFI_STATUS Status) {
  Line().Text("CANNOT PUT BACK ").Text(What).Text(": ").Text(Why).Text(" ").Hex(Status).Print();
}

bool RecordVariable(KeptVariable& Variable) {
  const VariableRead Read = ReadRtcVariable(Variable.Name, Variable.Data, sizeof(Variable.Data));
  Line Out;
  Out.Text("info: found ").Text(Variable.Text);
  if (Read.Status == EFI_NOT_FOUND) {
    Out.Text(" missing").Print();
    return true;
  }
  if (Read.Status != EFI_SUCCESS) {
    CannotKeep(Variable.Text, "GetVariable returned", Read.Status);
    return false;
  }
  Variable.Present = true;
  Variable.Attributes = Read.Attributes;
  Variable.Size = Read.Size;
  Out.Text(", attributes ").Hex(Read.Attributes).Text(", bytes");
  for (UINTN I = 0; I < Read.Size; ++I) {
    Out.Text(" ").Hex(Variable.Data[I]);
  }
  Out.Print();
  return true;
}

// Deleted, then written again as found: a variable the cases left with other attributes
// could not be written over.
bool PutBackVariable(const KeptVariable& Variable) {
  DeleteRtcVariable(Variable.Name);
  if (Variable.Present) {
    const EFI_STATUS Status = RuntimeServices->SetVariable(
        Variable.Name, &RtcVariableGuid, Variable.Attributes, Variable.Size, Variable.Data);
    if (Status != EFI_SUCCESS) {
      CannotKeep(Variable.Text, "SetVariable returned", Status);
      return false;
    }
  }
  UINT8 Now[sizeof(Variable.Data)];
  const VariableRead Read = ReadRtcVariable(Variable.Name, Now, sizeof(Now));
  const bool AsFound = Variable.Present
                           ? Read.Status == EFI_SUCCESS && Read.Attributes == Variable.Attributes &&
                                 Read.Size == Variable.Size &&
                                 SameBytes(Now, Variable.Data, Variable.Size)
                           : Read.Status == EFI_NOT_FOUND;
  if (!AsFound) {
    CannotKeep(Variable.Text, "it reads otherwise, GetVariable returned", Read.Status);
  }
  return AsFound;
}

} // namespace

bool FoundState::Record() {
  // The variables first: GetWakeupTime would store "RTCALARM" where it is missing.
  for (KeptVariable& Variable : Variables) {
    if (!RecordVariable(Variable)) {
      return false;
    }
  }

  Line Alarm;
  Alarm.Text("info: found the alarm registers (seconds, minutes, hours, B, D)");
  for (UINTN I = 0; I < sizeof(AlarmIndices); ++I) {
    AlarmRegisters[I] = ReadClockRegister(AlarmIndices[I]);
    Alarm.Text(" ").Hex(AlarmRegisters[I]);
  }
  Alarm.Print();
  // The alarm flag clears when status register C is read, as the wakeup cases do; a flag
  // that was set cannot be set again.
  if ((ReadClockRegister(RTC_STATUS_C) & RTC_STATUS_C_AF) != 0) {
    Line()
        .Text("CANNOT PUT BACK the alarm's pending flag: it was set, and reading it cleared it")
        .Print();
  }

  // The clock, at the start of a second, with the PM timer's count then. Two turns of the
  // second one second apart by the timer show that it can measure the run.
  EFI_TIME First = {};
  UINT32 FirstTimer = 0;
  if (!NextSecond(First, FirstTimer) || !NextSecond(Clock, TimerAtClock)) {
    Line()
        .Text("CANNOT PUT BACK the clock: GetTime fails, or its second does not turn over")
        .Print();
    return false;
  }
  const UINT32 Counts = TimerAtClock - FirstTimer;
  if (Counts < PM_TIMER_FREQUENCY_HZ / 2 || Counts > PM_TIMER_FREQUENCY_HZ * 3 / 2) {
    Line()
        .Text("CANNOT PUT BACK the clock: the PM timer counted ")
        .Decimal(Counts)
        .Text(" in one second of the clock")
        .Print();
    return false;
  }
  Line Out;
  TimeText(Out.Text("info: found the clock at "), Clock).Print();
  return true;
}

bool FoundState::PutBack() {
  bool AsFound = true;

  // The clock: at the next start of a second by the PM timer, the time found that many
  // seconds on.
  const UINT32 Passed = (PmTimer() - TimerAtClock) / PM_TIMER_FREQUENCY_HZ + 1;
  if (Passed > LongestRunSeconds) {
    Line()
        .Text("CANNOT PUT BACK the clock: the run took longer than the PM timer measures")
        .Print();
    AsFound = false;
  } else {
    while (PmTimer() - TimerAtClock < Passed * PM_TIMER_FREQUENCY_HZ) {
    }
    EFI_TIME Time = Later(Clock, Passed);
    const EFI_STATUS Status = RuntimeServices->SetTime(&Time);
    if (Status != EFI_SUCCESS) {
      CannotKeep("the clock", "SetTime returned", Status);
      AsFound = false;
    }
    Line Out;
    TimeText(Out.Text("info: the clock put back at "), Time).Print();
  }

  // The alarm's registers as found, status B (the alarm enable) last.
  for (UINTN I = 0; I < sizeof(AlarmIndices); ++I) {
    WriteClockRegister(AlarmIndices[I], AlarmRegisters[I]);
  }
  for (UINTN I = 0; I < sizeof(AlarmIndices); ++I) {
    const UINT8 Seen = ReadClockRegister(AlarmIndices[I]);
    if (Seen != AlarmRegisters[I]) {
      Line()
          .Text("CANNOT PUT BACK the alarm: register ")
          .Hex(AlarmIndices[I])
          .Text(" reads ")
          .Hex(Seen)
          .Text(", found ")
          .Hex(AlarmRegisters[I])
          .Print();
      AsFound = false;
    }
  }

  for (const KeptVariable& Variable : Variables) {
    AsFound = PutBackVariable(Variable) && AsFound;
  }
  return AsFound;
}
