// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "rtc/cmos_clock.h"

#include "platform/chipset_io.h"
#include "platform/interrupts_masked.h"
#include "rtc/rtc_hooks.h"

BOOLEAN RtcUpdateTimedOut = FALSE;

namespace {

constexpr bool IsBcdRegister(CmosRegister Register) {
  return Register <= RTC_YEAR || Register == RTC_CENTURY;
}

// The update cycle lasts under 2 ms; even at the fastest port access of well under a
// microsecond, 0xFFFFF re-reads of status A outlast it many times over, so reaching the bound
// means the clock is stuck rather than busy.
constexpr UINT32 RTC_UPDATE_MAX_REREADS = 0xFFFFF;

constexpr UINT8 LAST_YEAR_OF_CENTURY = YEARS_PER_CENTURY - 1;

} // namespace

// Register access. An interrupt between the index write and the data access could run code
// that points the index elsewhere, so each pair is made with interrupts masked.

UINT8 ReadRtcRegisterByte(CmosRegister Register) {
  const InterruptsMasked Masked;
  return ReadRegister(Register);
}

UINT8 ReadRtcRegister(CmosRegister Register) {
  const UINT8 Byte = ReadRtcRegisterByte(Register);
  return IsBcdRegister(Register) ? DecodeBcd(Byte) : Byte;
}

void WriteRtcRegister(CmosRegister Register, UINT8 Value) {
  const UINT8 Byte = IsBcdRegister(Register) ? EncodeBcd(Value) : Value;
  const InterruptsMasked Masked;
  WriteRegister(Register, Byte);
}

void ClearRtcInterruptFlags() {
  ReadRegister(RTC_STATUS_C);
}

// The update cycle and the re-initialisation.

void WaitForRtcUpdate() {
  UINT8 StatusA = ReadRtcRegister(RTC_STATUS_A);
  UINT32 Rereads = 0;
  while ((StatusA & RTC_STATUS_A_UIP) != 0) {
    StatusA = ReadRtcRegister(RTC_STATUS_A);
    if (++Rereads == RTC_UPDATE_MAX_REREADS) {
      RtcUpdateTimedOut = TRUE;
      return;
    }
  }
  RtcUpdateTimedOut = FALSE;
}

void InitRtcRegisters() {
  WriteRtcRegister(RTC_STATUS_B, RTC_STATUS_B_SET | RTC_STATUS_B_24HR);
  WriteRtcRegister(RTC_STATUS_A, RTC_STATUS_A_DEFAULT);
  ReadRtcRegister(RTC_STATUS_C);
  WriteRtcRegister(RTC_STATUS_B, RTC_STATUS_B_24HR);
  for (const RTC_INIT_HOOK* Hook = RtcInitHookList; *Hook != nullptr; ++Hook) {
    (*Hook)();
  }
}

void WaitOutRtcUpdate() {
  WaitForRtcUpdate();
  if (RtcUpdateTimedOut != FALSE) {
    InitRtcRegisters();
  }
}

// The operating mode in status register B.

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

// The year.

// The century is read with interrupts in their normal state, after the year. An interrupt or
// SMI taken in between can outlast the update that ends a century, and the year read as 99
// would then meet the new century. Only then, once in a hundred years, does a second look at
// the year tell: when it has moved on, so has the century, and the century read again is the
// one after the year read.
UINT16 RtcYear(UINT8 YearInCentury) {
  UINT8 Century = ReadRtcRegister(RTC_CENTURY);
  if (YearInCentury == LAST_YEAR_OF_CENTURY && ReadRtcRegister(RTC_YEAR) != LAST_YEAR_OF_CENTURY) {
    Century = static_cast<UINT8>((ReadRtcRegister(RTC_CENTURY) + LAST_YEAR_OF_CENTURY) %
                                 YEARS_PER_CENTURY);
  }
  return static_cast<UINT16>(Century * YEARS_PER_CENTURY + YearInCentury);
}
