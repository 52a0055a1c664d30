#include "rtc/rtc_load_check.h"

#include "platform/chipset_io.h"
#include "platform/hardware.h"
#include "platform/registers/cmos.h"
#include "platform/registers/rtc_registers.h"
#include "rtc/rtc_mode.h"
#include "rtc/rtc_register_access.h"
#include "rtc/rtc_time_services.h"
#include "rtc/time_validation.h"

const CMOS_HEALTH_HOOK CmosHealthHookList[] = {CmosMarkerHook, nullptr};

BOOLEAN CmosMarkerHook() {
  return ReadExtendedCmos(CMOS_EXT_HEALTH_MARKER) == CMOS_FORCE_REPAIR_MARK ? TRUE : FALSE;
}

namespace {

bool PlatformWantsRepair() {
  for (const CMOS_HEALTH_HOOK* Hook = CmosHealthHookList; *Hook != nullptr; ++Hook) {
    if ((*Hook)() != FALSE) {
      return true;
    }
  }
  return false;
}

// Tells the platform that the clock was repaired. The index goes out whole, NMI mask clear,
// and interrupts are left as they are: nothing else touches the CMOS during start-up.
void MarkCmosRepaired() {
  IoWrite8(CMOS_INDEX_PORT, CMOS_REPAIR_MARKER);
  IoWrite8(CMOS_DATA_PORT, CMOS_REPAIR_MARK);
}

void SetDefaultDate(EFI_TIME* Time) {
  Time->Year = RtcRepairDefaults.Year;
  Time->Month = RtcRepairDefaults.Month;
  Time->Day = RtcRepairDefaults.Day;
}

void SetDefaultTimeOfDay(EFI_TIME* Time) {
  Time->Hour = RtcRepairDefaults.Hour;
  Time->Minute = RtcRepairDefaults.Minute;
  Time->Second = RtcRepairDefaults.Second;
}

// Keeps a valid date and restarts it at midnight; with a bad date, keeps a valid time of day.
void RepairRtc(EFI_TIME* Time) {
  MarkCmosRepaired();
  WriteRtcRegister(RTC_STATUS_A, RTC_STATUS_A_DEFAULT);

  Time->Daylight = RtcRepairDefaults.Daylight;
  Time->TimeZone = RtcRepairDefaults.TimeZone;
  Time->Nanosecond = RtcRepairDefaults.Nanosecond;

  EFI_TIME DateAlone = *Time;
  SetDefaultTimeOfDay(&DateAlone);
  if (IsTimeValid(&DateAlone)) {
    SetDefaultTimeOfDay(Time);
  } else {
    SetDefaultDate(Time);
  }
  if (!IsTimeValid(Time)) {
    SetDefaultTimeOfDay(Time);
  }
  // Nothing to report to: start-up carries on whatever the outcome.
  SetTime(Time);
}

} // namespace

void CheckRtcAtLoad() {
  EnsureRtcMode();
  EFI_TIME Time = {};
  if (EFI_ERROR(GetTime(&Time, nullptr)) || !IsTimeValid(&Time) || PlatformWantsRepair()) {
    RepairRtc(&Time);
  }
}
