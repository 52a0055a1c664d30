// SPDX-License-Identifier: BSD-2-Clause-Patent
// The services' mode checks: with register 0x0B put in binary or 12-hour mode behind the
// driver's back, the reading services refuse and SetTime puts 24-hour BCD mode back.
#include "platform/registers/rtc_registers.h"
#include "tests/firmware/conformance/cases.h"
#include "tests/firmware/conformance/clock_ports.h"
#include "tests/firmware/conformance/make_time.h"
#include "tests/firmware/conformance/report.h"
#include "tests/firmware/uefi_app/firmware.h"

namespace {

struct ModeCase {
  const char* Case;
  UINT8 StatusB;
};

const ModeCase Modes[] = {
    {"mode.binary_24h", RTC_STATUS_B_DM | RTC_STATUS_B_24HR},
    {"mode.bcd_12h", 0},
    {"mode.binary_12h", RTC_STATUS_B_DM},
};

void CheckRefusals(const char* Case, UINT8 StatusB) {
  WriteClockRegister(RTC_STATUS_B, StatusB);
  EFI_TIME Time;
  BOOLEAN Enabled;
  BOOLEAN Pending;
  bool Refused = RuntimeServices->GetTime(&Time, nullptr) == EFI_DEVICE_ERROR &&
                 RuntimeServices->GetWakeupTime(&Enabled, &Pending, &Time) == EFI_DEVICE_ERROR &&
                 RuntimeServices->SetWakeupTime(FALSE, nullptr) == EFI_DEVICE_ERROR;
  Check(Case, Refused);
}

} // namespace

void RunClockModeCases() {
  for (const ModeCase& Each : Modes) {
    CheckRefusals(Each.Case, Each.StatusB);
  }

  // SetTime forces BCD and 24-hour mode and keeps every other bit, the alarm enable included.
  WriteClockRegister(RTC_STATUS_B, RTC_STATUS_B_AIE | RTC_STATUS_B_DM);
  EFI_TIME Time = MakeTime(2024, 3, 1, 9, 0, 0);
  CheckStatus("mode.set_time_in_binary_mode", RuntimeServices->SetTime(&Time), EFI_SUCCESS);
  CheckValue("mode.set_time_forces_bcd_24h", ReadClockRegister(RTC_STATUS_B),
             RTC_STATUS_B_AIE | RTC_STATUS_B_24HR);
  EFI_TIME Got = {};
  CheckStatus("mode.get_time_after_repair", RuntimeServices->GetTime(&Got, nullptr), EFI_SUCCESS);
  Check("mode.clock_holds_time_set",
        Got.Year == 2024 && Got.Month == 3 && Got.Day == 1 && Got.Hour == 9 && Got.Minute == 0);
  RuntimeServices->SetWakeupTime(FALSE, nullptr);
}
