// SPDX-License-Identifier: BSD-2-Clause-Patent
// Each CMOS bank's bytes are reached by that bank's index type alone. Compiled as it is, every
// call below names a byte of the bank it is meant for, and the file compiles; with one of the
// WRONG_* macros defined, it adds one call that names a byte of the other bank, or a bare
// number, and must not compile (tests/layering/CMakeLists.txt, compile_refuses.cmake).
#include "platform/chipset_io.h"
#include "platform/registers/cmos.h"
#include "platform/registers/rtc_registers.h"
#include "rtc/cmos_clock.h"

namespace {

// A board's own function over a bank 1 byte, such as it may write.
void NoteExtendedByte(ExtendedCmosRegister Register) {
  SetRegisterBits(Register, 0x01);
}

} // namespace

void RightBanks() {
  WriteRegister(RTC_STATUS_B, ReadRegister(RTC_STATUS_B));
  WriteRegisterClearingNmiMask(CMOS_REPAIR_MARKER, CMOS_REPAIR_MARK);
  WriteRtcRegister(RTC_SECONDS, ReadRtcRegister(RTC_SECONDS));
  ReadRtcRegisterByte(CMOS_REPAIR_MARKER);
  WriteRegister(CMOS_EXT_SLEEP_FLAGS, ReadRegister(CMOS_EXT_HEALTH_MARKER));
  SetRegisterBits(CMOS_EXT_SLEEP_FLAGS, CMOS_EXT_SLEEP_FLAGS_CAPSULE);
  NoteExtendedByte(CMOS_EXT_HEALTH_MARKER);
}

void WrongBank() {
#if defined(WRONG_CLOCK_INDEX_TO_EXTENDED_BITS)
  SetRegisterBits(RTC_STATUS_B, RTC_STATUS_B_SET);
#elif defined(WRONG_CLOCK_INDEX_TO_EXTENDED_PARAMETER)
  NoteExtendedByte(CMOS_REPAIR_MARKER);
#elif defined(WRONG_EXTENDED_INDEX_TO_CLOCK_READ)
  ReadRtcRegister(CMOS_EXT_HEALTH_MARKER);
#elif defined(WRONG_EXTENDED_INDEX_TO_CLOCK_WRITE)
  WriteRtcRegister(CMOS_EXT_SLEEP_FLAGS, 0);
#elif defined(WRONG_EXTENDED_INDEX_TO_CLOCK_BYTE)
  ReadRtcRegisterByte(CMOS_EXT_HEALTH_MARKER);
#elif defined(WRONG_EXTENDED_INDEX_TO_REPAIR_MARK)
  WriteRegisterClearingNmiMask(CMOS_EXT_HEALTH_MARKER, CMOS_REPAIR_MARK);
#elif defined(WRONG_NUMBER_TO_CLOCK_READ)
  ReadRtcRegister(0x0B);
#elif defined(WRONG_NUMBER_TO_EXTENDED_BITS)
  SetRegisterBits(0x84, CMOS_EXT_SLEEP_FLAGS_CAPSULE);
#elif defined(WRONG_NUMBER_TO_EITHER_BANK)
  ReadRegister(0x9F);
#endif
}
