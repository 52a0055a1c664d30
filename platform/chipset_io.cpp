// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "platform/chipset_io.h"

#include "board/board_settings.h"
#include "platform/registers/cmos.h"
#include "platform/registers/pm_registers.h"

// Carries out the register accesses that take several steps. An indexed access selects the byte at
// an index port, then moves it through the data port; another access to the same pair in between
// would redirect the data.
uintptr_t ChipsetMmioBase = BOARD_CHIPSET_MMIO_BASE;

uint8_t ReadRegister(PmRegister Register) {
  WriteRegister(PM_INDEX, Register.Index);
  return ReadRegister(PM_DATA);
}

void WriteRegister(PmRegister Register, uint8_t Value) {
  WriteRegister(PM_INDEX, Register.Index);
  WriteRegister(PM_DATA, Value);
}

uint16_t ReadRegister(PmBaseRegister Register) {
  const uint8_t Low = ReadRegister(PmRegister{Register.LowIndex});
  const uint8_t High = ReadRegister(PmRegister{static_cast<uint8_t>(Register.LowIndex + 1)});
  // Low 0x00 and High 0x08 give 0x0800.
  return static_cast<uint16_t>(Low | (High << 8));
}

// A bit in both masks ends up set: 0x5A with Clear 0x0F and Set 0x01 becomes 0x50, then 0x51.
void UpdateRegister(PmRegister Register, uint8_t Clear, uint8_t Set) {
  WriteRegister(Register, (ReadRegister(Register) & static_cast<uint8_t>(~Clear)) | Set);
}

void UpdateRegister(WindowRegister8 Register, uint8_t Clear, uint8_t Set) {
  WriteRegister(Register, (ReadRegister(Register) & static_cast<uint8_t>(~Clear)) | Set);
}

namespace {

// Points the bank 0 index at the byte, keeping the NMI mask as the index port reads back.
void SelectCmosIndex(CmosRegister Register) {
  // A bare index would overwrite the NMI mask in bit 7: with 0x8A read back, selecting 0x0D writes
  // 0x8D.
  const uint8_t Nmi = ReadRegister(CMOS_INDEX) & CMOS_INDEX_NMI_MASK;
  WriteRegister(CMOS_INDEX, Nmi | (Register & CMOS_INDEX_MASK));
}

} // namespace

uint8_t ReadRegister(CmosRegister Register) {
  SelectCmosIndex(Register);
  return ReadRegister(CMOS_DATA);
}

void WriteRegister(CmosRegister Register, uint8_t Value) {
  SelectCmosIndex(Register);
  WriteRegister(CMOS_DATA, Value);
}

uint8_t ReadRegister(ExtendedCmosRegister Register) {
  WriteRegister(CMOS_EXT_INDEX, Register);
  return ReadRegister(CMOS_EXT_DATA);
}

void SetRegisterBits(ExtendedCmosRegister Register, uint8_t Bits) {
  WriteRegister(CMOS_EXT_INDEX, Register);
  // Relies on the index still selecting the same byte after the read; bits already set there stay
  // set.
  WriteRegister(CMOS_EXT_DATA, ReadRegister(CMOS_EXT_DATA) | Bits);
}
