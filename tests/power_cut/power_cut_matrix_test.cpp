// SPDX-License-Identifier: BSD-2-Clause-Patent
// The power-cut matrix: each write sequence of the driver (SetTime, SetWakeupTime, the clock
// check's repair, the capsule sleep preparation) is cut before each of its steps in turn. The
// CMOS and the variable store are kept as the battery and the flash would keep them, a fresh
// driver is loaded over them, and the load must find a clock that runs and holds a valid
// time, every variable old or new and whole, and the alarm reported as the registers and
// "RTCALARM" hold it (the defaults, stored anew, when a cut left the variable deleted).
// Each scenario prints how many cuts left all old, all new, or a mix of old and new fields.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/registers/cmos.h"
#include "platform/registers/rtc_registers.h"
#include "rtc/cmos_clock.h"
#include "rtc/rtc_variables.h"
#include "rtc/rtc_wakeup_services.h"
#include "rtc_test_support.h"
#include "sim/firmware/guid.h"
#include "sim/harness/capsule_pending_setup.h"
#include "sim/harness/power_cut.h"
#include "sim/text/calendar_text.h"
#include "tests/support/case_printer.h"

namespace {

using rtc_test::TimeZoneBytes;
using test_support::At;
using test_support::Efi;
using namespace std::chrono_literals;

// One piece of what a cut keeps, as bytes: a CMOS byte (under a mask) or a whole variable
// (attributes and data; empty when it does not exist).
struct Field {
  std::string Name;
  std::function<std::vector<uint8_t>(const sim::NonVolatileState&)> Read;
  bool IsVariable = false;
};

Field CmosField(std::string Name, uint8_t Index, uint8_t Mask = 0xFF) {
  return {std::move(Name), [=](const sim::NonVolatileState& S) {
            return std::vector<uint8_t>{static_cast<uint8_t>(S.Cmos[Index] & Mask)};
          }};
}

Field ExtendedCmosField(std::string Name, uint8_t Index, uint8_t Mask) {
  return {std::move(Name), [=](const sim::NonVolatileState& S) {
            return std::vector<uint8_t>{static_cast<uint8_t>(S.ExtendedCmos[Index] & Mask)};
          }};
}

// A clock variable as the state keeps it; null when it does not exist.
const sim::Variable* ClockVariable(const sim::NonVolatileState& S, const std::u16string& Name) {
  for (const sim::Variable& V : S.Variables) {
    if (V.Name == Name && sim::SameGuid(V.VendorGuid, RtcVariableGuid)) {
      return &V;
    }
  }
  return nullptr;
}

Field VariableField(const std::u16string& Name) {
  return {std::string(Name.begin(), Name.end()),
          [=](const sim::NonVolatileState& S) {
            const sim::Variable* V = ClockVariable(S, Name);
            if (V == nullptr) {
              return std::vector<uint8_t>{};
            }
            std::vector<uint8_t> Bytes(4);
            std::memcpy(Bytes.data(), &V->Attributes, 4);
            Bytes.insert(Bytes.end(), V->Data.begin(), V->Data.end());
            return Bytes;
          },
          true};
}

std::vector<Field> ClockFields() {
  return {CmosField("century", RTC_CENTURY),     CmosField("year", RTC_YEAR),
          CmosField("month", RTC_MONTH),         CmosField("day", RTC_DAY_OF_MONTH),
          CmosField("weekday", RTC_DAY_OF_WEEK), CmosField("hours", RTC_HOURS),
          CmosField("minutes", RTC_MINUTES),     CmosField("seconds", RTC_SECONDS),
          VariableField(EfiTimeVariableName)};
}

std::vector<Field> AlarmFields() {
  return {CmosField("alarm hours", RTC_HOURS_ALARM),
          CmosField("alarm minutes", RTC_MINUTES_ALARM),
          CmosField("alarm seconds", RTC_SECONDS_ALARM),
          CmosField("alarm day", RTC_STATUS_D, RTC_STATUS_D_DATE_ALARM_MASK),
          CmosField("alarm enable", RTC_STATUS_B, RTC_STATUS_B_AIE),
          VariableField(RtcAlarmVariableName)};
}

struct Scenario {
  const char* Name;
  // The machine and store before the driver starts.
  std::function<void(sim::Platform&)> Prepare;
  // The entry is the run that is cut; otherwise the driver starts, Before runs (when given),
  // and then Run is cut.
  bool CutsEntry;
  std::function<void(sim::Platform&)> Before;
  std::function<void(sim::Platform&)> Run;
  std::vector<Field> Fields;
  // A variable may be found deleted: the sequence deletes it and writes it again.
  bool MayDeleteVariable = false;
};

// The steps are code; the case shows its name and what it compares.
void PrintTo(const Scenario& S, std::ostream* Out) {
  std::vector<std::string> Fields;
  for (const Field& F : S.Fields) {
    Fields.push_back(F.Name);
  }
  test_support::CaseFields(Out, S.Name)
      .Field("CutsEntry", S.CutsEntry)
      .Field("Fields", Fields)
      .Field("MayDeleteVariable", S.MayDeleteVariable);
}

// Runs the scenario up to the cut (or to its end without one), leaving what it kept.
struct RunResult {
  sim::NonVolatileState Before;
  sim::NonVolatileState After;
  uint64_t Steps = 0;
  bool Cut = false;
};

RunResult RunScenario(const Scenario& S, std::optional<uint64_t> CutBefore) {
  RunResult Result;
  sim::Platform P;
  S.Prepare(P);
  if (!S.CutsEntry) {
    EXPECT_EQ(P.StartDriver(), EFI_SUCCESS);
    if (S.Before) {
      S.Before(P);
    }
  }
  Result.Before = sim::KeepNonVolatileState(P);
  {
    sim::PowerCutter Cutter(P, CutBefore);
    try {
      if (S.CutsEntry) {
        P.StartDriver();
      } else {
        S.Run(P);
      }
    } catch (const sim::PowerCut&) {
      Result.Cut = true;
    }
    Result.Steps = Cutter.Steps();
  }
  Result.After = sim::KeepNonVolatileState(P);
  return Result;
}

enum class FieldState { Old, New, Deleted, Torn };

struct Tally {
  int Cuts = 0, AllOld = 0, AllNew = 0, MixKept = 0, MixRepaired = 0, Deleted = 0;
};

// What a fresh load over the kept state must find.
void CheckFreshLoad(const Scenario& S, const sim::NonVolatileState& Kept, uint64_t Cut,
                    bool& KeptAsCut) {
  SCOPED_TRACE("cut before step " + std::to_string(Cut));
  sim::Platform P;
  sim::RestoreNonVolatileState(P, Kept);
  ASSERT_EQ(P.StartDriver(), EFI_SUCCESS);
  const sim::NonVolatileState Loaded = sim::KeepNonVolatileState(P);

  EFI_TIME Time = {};
  ASSERT_EQ(P.Runtime()->GetTime(&Time, nullptr), EFI_SUCCESS);
  EXPECT_TRUE(test_support::CalendarTime(Time).has_value() && Time.Year >= 1998)
      << sim::DateTimeText(Time);
  const uint8_t StatusA = P.machine.cmos.Peek(RTC_STATUS_A);
  const uint8_t StatusB = P.machine.cmos.Peek(RTC_STATUS_B);
  EXPECT_EQ(StatusB & RTC_STATUS_B_SET, 0) << "clock left halted";
  EXPECT_EQ(StatusA, RTC_STATUS_A_DEFAULT);
  const auto Start = P.machine.cmos.Time();
  ASSERT_TRUE(Start.has_value());
  P.machine.clock.Advance(2 * sim::kSecond);
  const auto Later = P.machine.cmos.Time();
  ASSERT_TRUE(Later.has_value());
  EXPECT_GE(*Later - *Start, 1s) << "the clock does not run";
  EXPECT_LE(*Later - *Start, 2s);

  // The alarm as the registers hold it now.
  BOOLEAN Enabled = FALSE;
  BOOLEAN Pending = FALSE;
  EFI_TIME Alarm = {};
  ASSERT_EQ(P.Runtime()->GetWakeupTime(&Enabled, &Pending, &Alarm), EFI_SUCCESS);
  EXPECT_EQ(Alarm.Hour, DecodeBcd(Loaded.Cmos[RTC_HOURS_ALARM]));
  EXPECT_EQ(Alarm.Minute, DecodeBcd(Loaded.Cmos[RTC_MINUTES_ALARM]));
  EXPECT_EQ(Alarm.Second, DecodeBcd(Loaded.Cmos[RTC_SECONDS_ALARM]));
  EXPECT_EQ(Enabled, (Loaded.Cmos[RTC_STATUS_B] & RTC_STATUS_B_AIE) != 0 ? TRUE : FALSE);
  // With the year, day, time zone and daylight flags "RTCALARM" holds, or the defaults, stored
  // anew, when it is missing (a cut between its deletion and its new write leaves it so).
  const sim::Variable* Stored = ClockVariable(Loaded, RtcAlarmVariableName);
  RtcAlarmRecord Record = RtcAlarmDefaults;
  if (Stored != nullptr) {
    ASSERT_EQ(Stored->Data.size(), sizeof(Record));
    std::memcpy(&Record, Stored->Data.data(), sizeof(Record));
  }
  EXPECT_EQ(Alarm.Year, Record.Year);
  EXPECT_EQ(Alarm.Day, Record.Day);
  EXPECT_EQ(Alarm.TimeZone, Record.TimeZone);
  EXPECT_EQ(Alarm.Daylight, Record.Daylight);
  if (Stored == nullptr) {
    const sim::Variable* Created =
        P.firmware.Variables().Find(RtcAlarmVariableName, RtcVariableGuid);
    ASSERT_NE(Created, nullptr);
    EXPECT_EQ(Created->Attributes, RTC_VARIABLE_ATTRIBUTES);
    EXPECT_EQ(Created->Data.size(), sizeof(RtcAlarmDefaults));
    EXPECT_EQ(std::memcmp(Created->Data.data(), &RtcAlarmDefaults, sizeof(RtcAlarmDefaults)), 0);
  }

  KeptAsCut = true;
  for (const Field& F : S.Fields) {
    KeptAsCut &= F.Read(Loaded) == F.Read(Kept);
  }
}

std::string Describe(const Scenario& S, const Tally& T) {
  std::ostringstream Out;
  Out << "power cuts in " << S.Name << ": " << T.Cuts << " cuts, " << T.AllOld << " all old, "
      << T.AllNew << " all new, " << T.MixKept << " a mix of old and new kept by the next load, "
      << T.MixRepaired << " a mix the next load repaired, " << T.Deleted
      << " with a variable deleted";
  return Out.str();
}

class PowerCutMatrix : public testing::TestWithParam<Scenario> {};

TEST_P(PowerCutMatrix, FreshLoadFindsAValidClockAndWholeVariables) {
  const Scenario& S = GetParam();
  const RunResult Whole = RunScenario(S, std::nullopt);
  ASSERT_FALSE(Whole.Cut);
  ASSERT_GT(Whole.Steps, 0u);

  Tally T;
  for (uint64_t Cut = 0; Cut < Whole.Steps; ++Cut) {
    const RunResult R = RunScenario(S, Cut);
    ASSERT_TRUE(R.Cut) << "step " << Cut;
    ++T.Cuts;
    bool AnyOld = false;
    bool AnyNew = false;
    bool AnyDeleted = false;
    for (const Field& F : S.Fields) {
      const std::vector<uint8_t> Value = F.Read(R.After);
      const std::vector<uint8_t> Old = F.Read(Whole.Before);
      const std::vector<uint8_t> New = F.Read(Whole.After);
      // A field the run does not change counts as neither.
      if (Old == New) {
        EXPECT_EQ(Value, Old) << F.Name << " changed at cut " << Cut;
        continue;
      }
      if (Value == Old) {
        AnyOld = true;
      } else if (Value == New) {
        AnyNew = true;
      } else if (F.IsVariable && Value.empty() && S.MayDeleteVariable) {
        AnyDeleted = true;
      } else {
        ADD_FAILURE() << F.Name << " is neither old nor new after the cut before step " << Cut;
      }
    }
    bool KeptAsCut = false;
    CheckFreshLoad(S, R.After, Cut, KeptAsCut);
    if (AnyDeleted) {
      ++T.Deleted;
    } else if (AnyOld && AnyNew) {
      ++(KeptAsCut ? T.MixKept : T.MixRepaired);
    } else if (AnyNew) {
      ++T.AllNew;
    } else {
      ++T.AllOld;
    }
  }
  if (S.MayDeleteVariable) {
    EXPECT_GT(T.Deleted, 0) << "no cut fell between the deletion and the new write";
  }
  const std::string Summary = Describe(S, T);
  std::cout << Summary << "\n";
  RecordProperty("summary", Summary);
}

// Old and new differ in every field, so that a mix shows: 1999 to 2024, May to February.
constexpr EFI_TIME kOldTime = {1999, 5, 10, 14, 22, 5, 0, 0, 60, 0, 0};
constexpr EFI_TIME kNewTime = {2024, 2, 29, 7, 45, 30, 0, 0, -300, EFI_TIME_ADJUST_DAYLIGHT, 0};

void ClockAt(sim::Platform& P, const EFI_TIME& Time) {
  P.machine.cmos.SetTime(At(Time.Year, Time.Month, Time.Day, Time.Hour, Time.Minute, Time.Second));
}

void StoreZone(sim::Platform& P, int16_t TimeZone, uint8_t Daylight,
               UINT32 Attributes = RTC_VARIABLE_ATTRIBUTES) {
  P.firmware.Variables().Put(
      {EfiTimeVariableName, RtcVariableGuid, Attributes, TimeZoneBytes(TimeZone, Daylight)});
}

void SetNewTime(sim::Platform& P) {
  EFI_TIME Time = kNewTime;
  P.Runtime()->SetTime(&Time);
}

// The alarm a SetWakeupTime left before the run: the 15th at 07:30:00, off or on.
void OldAlarm(sim::Platform& P, BOOLEAN Enable) {
  EFI_TIME Alarm = Efi(2023, 6, 15, 7, 30, 0, 60, 0);
  ASSERT_EQ(P.Runtime()->SetWakeupTime(Enable, &Alarm), EFI_SUCCESS);
}

void OldAlarmOff(sim::Platform& P) {
  OldAlarm(P, FALSE);
}

void OldAlarmOn(sim::Platform& P) {
  OldAlarm(P, TRUE);
}

// The alarm left off, and "RTCALARM" then found with boot-service attributes only.
void OldAlarmOffOfOtherAttributes(sim::Platform& P) {
  ASSERT_NO_FATAL_FAILURE(OldAlarm(P, FALSE));
  const sim::Variable* Stored = P.firmware.Variables().Find(RtcAlarmVariableName, RtcVariableGuid);
  ASSERT_NE(Stored, nullptr);
  sim::Variable Alarm = *Stored;
  Alarm.Attributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
  P.firmware.Variables().Put(std::move(Alarm));
}

void SetNewAlarm(sim::Platform& P) {
  EFI_TIME Alarm = Efi(2024, 1, 20, 18, 5, 45, -300, EFI_TIME_ADJUST_DAYLIGHT);
  P.Runtime()->SetWakeupTime(TRUE, &Alarm);
}

// A warm reset by the platform-specific fallback with a capsule pending prepares the sleep
// and returns.
void PrepareCapsuleSleepThroughReset(sim::Platform& P) {
  P.Runtime()->ResetSystem(EfiResetPlatformSpecific, EFI_SUCCESS, 0, nullptr);
}

std::vector<Field> CapsuleSleepFields() {
  std::vector<Field> Fields = AlarmFields();
  Fields.push_back(
      ExtendedCmosField("sleep flags", CMOS_EXT_SLEEP_FLAGS, CMOS_EXT_SLEEP_FLAGS_CAPSULE));
  return Fields;
}

std::vector<Field> RepairFields() {
  std::vector<Field> Fields = ClockFields();
  Fields.push_back(CmosField("repair mark", CMOS_REPAIR_MARKER));
  return Fields;
}

INSTANTIATE_TEST_SUITE_P(
    Runs, PowerCutMatrix,
    testing::Values(
        Scenario{"SetTime",
                 [](sim::Platform& P) {
                   ClockAt(P, kOldTime);
                   StoreZone(P, kOldTime.TimeZone, kOldTime.Daylight);
                 },
                 false, nullptr, SetNewTime, ClockFields()},
        // "EfiTime" left with boot-service attributes only is deleted and written again.
        Scenario{"SetTimeOverEfiTimeOfOtherAttributes",
                 [](sim::Platform& P) {
                   ClockAt(P, kOldTime);
                   StoreZone(P, kOldTime.TimeZone, kOldTime.Daylight,
                             EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS);
                 },
                 false, nullptr, SetNewTime, ClockFields(), true},
        Scenario{"SetWakeupTime",
                 [](sim::Platform& P) { P.machine.cmos.SetTime(At(2023, 5, 10, 14, 22, 5)); },
                 false, OldAlarmOff, SetNewAlarm, AlarmFields()},
        // "RTCALARM" left with boot-service attributes only is deleted and written again.
        Scenario{"SetWakeupTimeOverRtcAlarmOfOtherAttributes",
                 [](sim::Platform& P) { P.machine.cmos.SetTime(At(2023, 5, 10, 14, 22, 5)); },
                 false, OldAlarmOffOfOtherAttributes, SetNewAlarm, AlarmFields(), true},
        // A mix of the two alarm times here is an alarm that stays armed.
        Scenario{"SetWakeupTimeOverAnArmedAlarm",
                 [](sim::Platform& P) { P.machine.cmos.SetTime(At(2023, 5, 10, 14, 22, 5)); },
                 false, OldAlarmOn, SetNewAlarm, AlarmFields()},
        // Every CMOS byte 0xFF; the stored zone goes back to unspecified.
        Scenario{"RepairAfterBatteryLoss",
                 [](sim::Platform& P) {
                   P.machine.cmos.LoseBattery();
                   StoreZone(P, -60, EFI_TIME_ADJUST_DAYLIGHT);
                 },
                 true, nullptr, nullptr, RepairFields()},
        // 2023-02-30 08:15:00 becomes the board's repair date at 08:15:00.
        Scenario{"RepairOfAnInvalidDate",
                 [](sim::Platform& P) {
                   P.machine.cmos.SetTime(At(2023, 5, 10, 8, 15, 0));
                   P.machine.cmos.Poke(RTC_MONTH, 0x02);
                   P.machine.cmos.Poke(RTC_DAY_OF_MONTH, 0x30);
                   StoreZone(P, -60, EFI_TIME_ADJUST_DAYLIGHT);
                 },
                 true, nullptr, nullptr, RepairFields()},
        Scenario{"CapsuleSleepPreparation",
                 [](sim::Platform& P) {
                   P.machine.cmos.SetTime(At(2023, 5, 10, 14, 22, 5));
                   sim::MakeCapsulePending(P);
                 },
                 false, OldAlarmOff, PrepareCapsuleSleepThroughReset, CapsuleSleepFields()}),
    [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
