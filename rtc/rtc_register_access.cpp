/*
 * Reaches each clock register through the CMOS index/data port pair, masking interrupts for just
 * that pair and then restoring the caller's state. ReadRtcRegister and WriteRtcRegister add the
 * BCD conversion on top. BeginConsistentRtcRead stretches the masking over a whole group of reads
 * and falls back on InitRtcRegisters when WaitForRtcUpdate gives up; its result must reach
 * EndConsistentRtcRead, or interrupts stay masked.
 */
#include "rtc/rtc_register_access.h"

#include "platform/chipset_io.h"
#include "platform/hardware.h"
#include "platform/registers/cmos.h"
#include "platform/registers/rtc_registers.h"
#include "rtc/bcd.h"

UINT8 RtcUpdateTimedOut = 0;

const RTC_INIT_HOOK RtcInitHookList[] = {nullptr};

namespace {

// The update cycle lasts under 2 ms; even at the fastest port access of well under a
// microsecond, 0xFFFFF re-reads of status A outlast it many times over, so reaching the bound
// means the clock is stuck rather than busy.
constexpr UINT32 RTC_UPDATE_MAX_REREADS = 0xFFFFF;

constexpr bool IsBcdRegister(UINT8 Index) {
  return Index <= RTC_YEAR || Index == RTC_CENTURY;
}

} // namespace

UINT8 ReadRtcRegisterByte(UINT8 Index) {
  // An interrupt handler that selected another index between the two port accesses would make the
  // data access hit the wrong register.
  const bool WereEnabled = InterruptsEnabled();
  DisableInterrupts();
  SelectCmosIndex(Index);
  const UINT8 Byte = IoRead8(CMOS_DATA_PORT);
  if (WereEnabled) {
    EnableInterrupts();
  }
  return Byte;
}

UINT8 ReadRtcRegister(UINT8 Index) {
  const UINT8 Byte = ReadRtcRegisterByte(Index);
  return IsBcdRegister(Index) ? DecodeBcd(Byte) : Byte;
}

void WriteRtcRegister(UINT8 Index, UINT8 Value) {
  const UINT8 Byte = IsBcdRegister(Index) ? EncodeBcd(Value) : Value;
  const bool WereEnabled = InterruptsEnabled();
  DisableInterrupts();
  SelectCmosIndex(Index);
  IoWrite8(CMOS_DATA_PORT, Byte);
  if (WereEnabled) {
    EnableInterrupts();
  }
}

void WaitForRtcUpdate() {
  UINT8 StatusA = ReadRtcRegister(RTC_STATUS_A);
  UINT32 Rereads = 0;
  while ((StatusA & RTC_STATUS_A_UIP) != 0) {
    StatusA = ReadRtcRegister(RTC_STATUS_A);
    if (++Rereads == RTC_UPDATE_MAX_REREADS) {
      RtcUpdateTimedOut = 1;
      return;
    }
  }
  RtcUpdateTimedOut = 0;
}

void InitRtcRegisters() {
  // SET holds updates off while the control registers change; writing the whole register also
  // clears every interrupt enable.
  WriteRtcRegister(RTC_STATUS_B, RTC_STATUS_B_SET | RTC_STATUS_B_24HR);
  WriteRtcRegister(RTC_STATUS_A, RTC_STATUS_A_DEFAULT);
  // The value is dropped: the read itself clears the latched interrupt flags.
  ReadRtcRegister(RTC_STATUS_C);
  WriteRtcRegister(RTC_STATUS_B, RTC_STATUS_B_24HR);
  for (const RTC_INIT_HOOK* Hook = RtcInitHookList; *Hook != nullptr; ++Hook) {
    (*Hook)();
  }
}

bool BeginConsistentRtcRead() {
  const bool WereEnabled = InterruptsEnabled();
  DisableInterrupts();
  WaitForRtcUpdate();
  if (RtcUpdateTimedOut != 0) {
    InitRtcRegisters();
  }
  return WereEnabled;
}

void EndConsistentRtcRead(bool InterruptsWereEnabled) {
  if (InterruptsWereEnabled) {
    EnableInterrupts();
  }
}
