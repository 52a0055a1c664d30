// The clock's operating mode in status register B: the driver's clock counts in 24-hour BCD
// mode, and its updates are halted while several time registers are written.
#pragma once

#include "platform/registers/rtc_registers.h"
#include "platform/uefi/uefi_base.h"

// The bits of status register B that make the data mode, and the value they must have.
inline constexpr UINT8 RTC_MODE_MASK = RTC_STATUS_B_DM | RTC_STATUS_B_24HR;
inline constexpr UINT8 RTC_DRIVER_MODE = RTC_STATUS_B_24HR;

// Reads status register B: TRUE when the clock counts in 24-hour BCD mode.
bool IsRtcInDriverMode();

// Puts the clock into 24-hour BCD mode, running, when it is not; every other bit of status
// register B stays as it was. The time registers are not converted.
void EnsureRtcMode();

// Sets the SET bit of status register B, unless it is set already, so that the clock does not
// update while its registers are written.
void HaltRtcUpdates();

// Clears the SET bit of status register B, when it is set; the clock runs on from the time its
// registers hold.
void ResumeRtcUpdates();
