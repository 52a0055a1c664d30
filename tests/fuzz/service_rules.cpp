// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/fuzz/service_rules.h"

#include <chrono>
#include <cstring>

#include "reset/reset_system.h"

namespace fuzz {

// States the expected answers as pure functions of their arguments: which statuses a call may
// give, which time records are valid, and when a reset may come back.
bool StatusAllowed(CallKind Kind, EFI_STATUS Status) {
  switch (Kind) {
  case CallKind::GetTime:
  case CallKind::SetTime:
  case CallKind::GetWakeupTime:
  case CallKind::SetWakeupTime:
    return Status == EFI_SUCCESS || Status == EFI_INVALID_PARAMETER || Status == EFI_DEVICE_ERROR;
  case CallKind::WaitForTick:
    return Status == EFI_SUCCESS;
  default:
    // The loader's calls and ResetSystem have no status of the driver's; the Reset
    // Notification protocol's are checked against its model.
    return true;
  }
}

bool ValidClockRecord(const EFI_TIME& Time) {
  using namespace std::chrono;
  // Building the date checks nothing; ok() below rejects a day the month lacks, so 2023-02-29
  // fails and 2024-02-29 passes.
  const year_month_day Date{year{Time.Year}, month{Time.Month}, day{Time.Day}};
  const bool Zone = (Time.TimeZone >= -1440 && Time.TimeZone <= 1440) ||
                    Time.TimeZone == EFI_UNSPECIFIED_TIMEZONE;
  return Time.Year >= 1998 && Time.Year <= 9999 && Date.ok() && Time.Hour < 24 &&
         Time.Minute < 60 && Time.Second < 60 && Time.Nanosecond < 1'000'000'000 && Zone;
}

bool ResetMayReturn(const Call& Reset, bool CapsuleSleepPrepared) {
  // The size is tested before the comparison, which would otherwise read past data shorter than a
  // GUID.
  const bool PlatformOwn =
      Reset.ResetType == EfiResetPlatformSpecific && !Reset.NullResetData &&
      Reset.ResetData.size() >= sizeof(EFI_GUID) &&
      std::memcmp(Reset.ResetData.data(), &PlatformResetGuid, sizeof(EFI_GUID)) == 0;
  // A platform-specific reset with null, short or foreign data counts as warm; one that carries
  // PlatformResetGuid does not, so it may not return even with the capsule sleep prepared.
  const bool Warm = Reset.ResetType == EfiResetWarm ||
                    (Reset.ResetType == EfiResetPlatformSpecific && !PlatformOwn);
  return Reset.ResetType > EfiResetPlatformSpecific || (Warm && CapsuleSleepPrepared);
}

} // namespace fuzz
