// SPDX-License-Identifier: BSD-2-Clause-Patent
// GetTime and SetTime through the runtime services table: argument checks, the records
// SetTime refuses and accepts, what GetTime reads back, "EfiTime" and the clock registers.
#include "platform/registers/rtc_registers.h"
#include "tests/firmware/conformance/cases.h"
#include "tests/firmware/conformance/clock_ports.h"
#include "tests/firmware/conformance/make_time.h"
#include "tests/firmware/conformance/report.h"
#include "tests/firmware/conformance/rtc_variables.h"
#include "tests/firmware/uefi_app/bytes.h"
#include "tests/firmware/uefi_app/firmware.h"

namespace {

// A time read back may have moved on by a second or two while the cases ran.
constexpr UINT8 SecondsOfSlack = 2;

void CheckArguments() {
  CheckStatus("GetTime.null_time", RuntimeServices->GetTime(nullptr, nullptr),
              EFI_INVALID_PARAMETER);
  CheckStatus("SetTime.null_time", RuntimeServices->SetTime(nullptr), EFI_INVALID_PARAMETER);

  EFI_TIME Time;
  EFI_TIME_CAPABILITIES Capabilities;
  // Both records start as 0xAA bytes, so that a field GetTime never writes shows up: the zeros and
  // the resolution checked below must come from the call, while the two pad bytes must still read
  // 0xAAAA afterwards.
  FillBytes(&Time, 0xAA, sizeof(Time));
  FillBytes(&Capabilities, 0xAA, sizeof(Capabilities));
  CheckStatus("GetTime.success", RuntimeServices->GetTime(&Time, &Capabilities), EFI_SUCCESS);
  CheckValue("GetTime.nanosecond_zero", Time.Nanosecond, 0);
  CheckValue("GetTime.pads_left_as_given", UINT64{Time.Pad1} << 8 | Time.Pad2, 0xAAAA);
  CheckValue("GetTime.resolution", Capabilities.Resolution, 1);
  CheckValue("GetTime.accuracy", Capabilities.Accuracy, 0);
  CheckValue("GetTime.sets_to_zero", Capabilities.SetsToZero, FALSE);
  CheckStatus("GetTime.null_capabilities", RuntimeServices->GetTime(&Time, nullptr), EFI_SUCCESS);

  // The zone and daylight flags come from "EfiTime", or are unspecified without it.
  UINT8 Stored[3] = {0xFF, 0x07, 0x00};
  // The status is not looked at, because the preset bytes cover a missing variable: 0xFF, 0x07 is
  // 0x07FF little-endian, 2047, the unspecified zone, and the third byte is daylight 0.
  ReadRtcVariable(u"EfiTime", Stored, sizeof(Stored));
  // Both sides are compared as 16-bit patterns, so a negative zone matches its stored bytes: -300
  // is 0xFED4 on either side.
  CheckValue("GetTime.zone_as_stored", static_cast<UINT16>(Time.TimeZone),
             static_cast<UINT16>(Stored[0] | Stored[1] << 8));
  CheckValue("GetTime.daylight_as_stored", Time.Daylight, Stored[2]);
}

struct RefusedCase {
  const char* Case;
  EFI_TIME Time;
};

constexpr EFI_TIME WithNanosecond(EFI_TIME Time, UINT32 Nanosecond) {
  Time.Nanosecond = Nanosecond;
  return Time;
}

// Each record has one fault and is otherwise valid, so a refusal points at that field. Several sit
// just outside a limit whose inner side is in the Accepted table: 1997 against 1998, zone 1441
// against 1440. Zones 2046 and 2048 enclose 2047, which is accepted as unspecified. 2100 is
// divisible by 100 but not by 400, so it has no 29 February.
const RefusedCase Refused[] = {
    {"SetTime.refuses_year_1997", MakeTime(1997, 12, 31, 23, 59, 59)},
    {"SetTime.refuses_year_10000", MakeTime(10000, 1, 1, 0, 0, 0)},
    {"SetTime.refuses_month_0", MakeTime(2024, 0, 10, 12, 0, 0)},
    {"SetTime.refuses_month_13", MakeTime(2024, 13, 10, 12, 0, 0)},
    {"SetTime.refuses_day_0", MakeTime(2024, 5, 0, 12, 0, 0)},
    {"SetTime.refuses_april_31", MakeTime(2024, 4, 31, 12, 0, 0)},
    {"SetTime.refuses_2023_02_29", MakeTime(2023, 2, 29, 12, 0, 0)},
    {"SetTime.refuses_2100_02_29", MakeTime(2100, 2, 29, 12, 0, 0)},
    {"SetTime.refuses_hour_24", MakeTime(2024, 5, 10, 24, 0, 0)},
    {"SetTime.refuses_minute_60", MakeTime(2024, 5, 10, 12, 60, 0)},
    {"SetTime.refuses_second_60", MakeTime(2024, 5, 10, 12, 0, 60)},
    {"SetTime.refuses_nanosecond_1e9", WithNanosecond(MakeTime(2024, 5, 10, 12, 0, 0), 1000000000)},
    {"SetTime.refuses_zone_-1441", MakeTime(2024, 5, 10, 12, 0, 0, -1441)},
    {"SetTime.refuses_zone_1441", MakeTime(2024, 5, 10, 12, 0, 0, 1441)},
    {"SetTime.refuses_zone_2046", MakeTime(2024, 5, 10, 12, 0, 0, 2046)},
    {"SetTime.refuses_zone_2048", MakeTime(2024, 5, 10, 12, 0, 0, 2048)},
};

void CheckRefusedRecords() {
  EFI_TIME Known = MakeTime(2024, 2, 29, 12, 0, 0);
  // Without a known date in the clock, the register comparison at the end would have nothing to
  // compare with, so the refused records are not tried.
  if (!CheckStatus("SetTime.known_date", RuntimeServices->SetTime(&Known), EFI_SUCCESS)) {
    return;
  }
  for (const RefusedCase& Each : Refused) {
    EFI_TIME Time = Each.Time;
    CheckStatus(Each.Case, RuntimeServices->SetTime(&Time), EFI_INVALID_PARAMETER);
  }
  // The date is read from the registers, not through GetTime, and compared as BCD: 29 February
  // 2024 is 0x29, 0x02, 0x24, 0x20. No refused record carries that full date, so one that reached
  // the clock would show. The time of day is left out because the clock keeps running; from noon
  // the date stays put.
  UINT8 Date[] = {ReadClockRegister(RTC_DAY_OF_MONTH), ReadClockRegister(RTC_MONTH),
                  ReadClockRegister(RTC_YEAR), ReadClockRegister(RTC_CENTURY)};
  const UINT8 KnownDate[] = {0x29, 0x02, 0x24, 0x20};
  CheckBytes("SetTime.refused_records_leave_clock", Date, KnownDate, sizeof(Date));
}

struct AcceptedCase {
  const char* Case;
  EFI_TIME Time;
  bool ReadBack; // false where the clock rolls past the date range within the slack
};

const AcceptedCase Accepted[] = {
    {"SetTime.accepts_1998_01_01", MakeTime(1998, 1, 1, 0, 0, 0), true},
    {"SetTime.accepts_2000_02_29", MakeTime(2000, 2, 29, 23, 0, 0), true},
    {"SetTime.accepts_2024_12_31", MakeTime(2024, 12, 31, 12, 34, 56), true},
    {"SetTime.accepts_9999_12_31", MakeTime(9999, 12, 31, 23, 59, 59), false},
    {"SetTime.accepts_zone_-1440", MakeTime(2024, 6, 1, 8, 0, 0, -1440), true},
    {"SetTime.accepts_zone_1440_daylight_3", MakeTime(2024, 6, 1, 8, 0, 0, 1440, 3), true},
    {"SetTime.accepts_zone_unspecified", MakeTime(2024, 6, 1, 8, 0, 0, 2047), true},
    {"SetTime.accepts_daylight_0xff", MakeTime(2024, 6, 1, 8, 0, 0, 0, 0xFF), true},
    {"SetTime.accepts_nanosecond_999999999",
     WithNanosecond(MakeTime(2024, 6, 1, 8, 0, 0), 999999999), true},
};

// Everything GetTime reports must be what SetTime was given, but for the seconds gone by and
// the nanoseconds, which the clock does not keep.
bool ReadsBack(const EFI_TIME& Set, const EFI_TIME& Got) {
  // The seconds are compared without a carry into the minute. This holds because the records read
  // back start at second 0 or 56, and 56 + 2 is still below 60; a new record should start no later
  // than second 57.
  return Got.Year == Set.Year && Got.Month == Set.Month && Got.Day == Set.Day &&
         Got.Hour == Set.Hour && Got.Minute == Set.Minute && Got.Second >= Set.Second &&
         Got.Second <= Set.Second + SecondsOfSlack && Got.Nanosecond == 0 &&
         Got.TimeZone == Set.TimeZone && Got.Daylight == Set.Daylight;
}

void CheckAcceptedRecords() {
  for (const AcceptedCase& Each : Accepted) {
    EFI_TIME Time = Each.Time;
    EFI_STATUS Status = RuntimeServices->SetTime(&Time);
    EFI_TIME Got = {};
    // Each record gives one result under its name. A refused SetTime, or a record that is not read
    // back, is reported by its status; otherwise the result joins GetTime's status and the
    // comparison with the table's record.
    if (Status == EFI_SUCCESS && Each.ReadBack) {
      Status = RuntimeServices->GetTime(&Got, nullptr);
      Check(Each.Case, Status == EFI_SUCCESS && ReadsBack(Each.Time, Got));
    } else {
      CheckStatus(Each.Case, Status, EFI_SUCCESS);
    }
  }
}

void CheckTimeZoneVariable() {
  EFI_TIME Time = MakeTime(2024, 6, 1, 8, 0, 0, -300, EFI_TIME_ADJUST_DAYLIGHT);
  CheckStatus("SetTime.zone_-300_daylight_1", RuntimeServices->SetTime(&Time), EFI_SUCCESS);
  // Larger than the three bytes expected, so a variable of up to eight bytes is still read and its
  // wrong length shows in the size check.
  UINT8 Stored[8];
  VariableRead Read = ReadRtcVariable(u"EfiTime", Stored, sizeof(Stored));
  CheckStatus("EfiTime.readable", Read.Status, EFI_SUCCESS);
  CheckValue("EfiTime.size", Read.Size, 3);
  CheckValue("EfiTime.attributes", Read.Attributes, RtcVariableAttributes);
  const UINT8 Expected[] = {0xD4, 0xFE, 0x01}; // -300 little-endian, then Daylight
  CheckBytes("EfiTime.contents", Stored, Expected, sizeof(Expected));
}

struct RegisterCase {
  const char* Case;
  EFI_TIME Time;
  UINT8 Registers[7]; // century, year, month, day, weekday, hour, minute, as BCD
};

// The weekday counts from Sunday as 1: 29 February 2024 was a Thursday, 5, and 31 December 1999 a
// Friday, 6. Hour 21 tells the hour modes apart, since a 12-hour clock would hold 0x89 for it.
// Seconds are not listed because they move on; starting at second 0 leaves the minute time to be
// read.
const RegisterCase RegisterCases[] = {
    {"SetTime.registers_2024_02_29",
     MakeTime(2024, 2, 29, 12, 34, 0),
     {0x20, 0x24, 0x02, 0x29, 0x05, 0x12, 0x34}},
    {"SetTime.registers_1999_12_31",
     MakeTime(1999, 12, 31, 21, 45, 0),
     {0x19, 0x99, 0x12, 0x31, 0x06, 0x21, 0x45}},
};

void CheckClockRegisters() {
  // The order must match RegisterCase::Registers, since both are walked with the same index.
  constexpr UINT8 Indices[] = {RTC_CENTURY,     RTC_YEAR,  RTC_MONTH,  RTC_DAY_OF_MONTH,
                               RTC_DAY_OF_WEEK, RTC_HOURS, RTC_MINUTES};
  for (const RegisterCase& Each : RegisterCases) {
    EFI_TIME Time = Each.Time;
    RuntimeServices->SetTime(&Time);
    UINT8 Seen[sizeof(Indices)];
    for (UINTN I = 0; I < sizeof(Indices); ++I) {
      Seen[I] = ReadClockRegister(Indices[I]);
    }
    CheckBytes(Each.Case, Seen, Each.Registers, sizeof(Seen));
  }
  // Updates run again, in 24-hour BCD mode.
  CheckValue("SetTime.status_b_running_bcd_24h",
             ReadClockRegister(RTC_STATUS_B) &
                 (RTC_STATUS_B_SET | RTC_STATUS_B_DM | RTC_STATUS_B_24HR),
             RTC_STATUS_B_24HR);
}

} // namespace

// The argument checks come first, so they compare GetTime with the "EfiTime" found before this run
// sets the clock. Later groups set the times they need themselves. Nothing is put back: after the
// last register case the clock runs on from 21:45 on 31 December 1999.
void RunTimeCases() {
  CheckArguments();
  CheckRefusedRecords();
  CheckAcceptedRecords();
  CheckTimeZoneVariable();
  CheckClockRegisters();
}
