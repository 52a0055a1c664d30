#include "rtc/rtc_mode.h"

#include "rtc/rtc_register_access.h"

bool IsRtcInDriverMode() {
  return (ReadRtcRegister(RTC_STATUS_B) & RTC_MODE_MASK) == RTC_DRIVER_MODE;
}

void EnsureRtcMode() {
  // A clock found with its updates halted was left so by a write that never finished (a power
  // loss between halting and resuming): unless it is started here, its time stands still for
  // good, since nothing else resumes a clock that reads valid.
  const UINT8 StatusB = ReadRtcRegister(RTC_STATUS_B);
  if ((StatusB & (RTC_MODE_MASK | RTC_STATUS_B_SET)) != RTC_DRIVER_MODE) {
    const UINT8 Kept = StatusB & static_cast<UINT8>(~(RTC_STATUS_B_DM | RTC_STATUS_B_SET));
    WriteRtcRegister(RTC_STATUS_B, Kept | RTC_DRIVER_MODE);
  }
}

void HaltRtcUpdates() {
  const UINT8 StatusB = ReadRtcRegister(RTC_STATUS_B);
  if ((StatusB & RTC_STATUS_B_SET) == 0) {
    WriteRtcRegister(RTC_STATUS_B, StatusB | RTC_STATUS_B_SET);
  }
}

void ResumeRtcUpdates() {
  const UINT8 StatusB = ReadRtcRegister(RTC_STATUS_B);
  if ((StatusB & RTC_STATUS_B_SET) != 0) {
    WriteRtcRegister(RTC_STATUS_B, StatusB & static_cast<UINT8>(~RTC_STATUS_B_SET));
  }
}
