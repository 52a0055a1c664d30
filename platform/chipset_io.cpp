#include "platform/chipset_io.h"

#include "platform/registers/cmos.h"
#include "platform/registers/pm_registers.h"

uintptr_t ChipsetMmioBase = CHIPSET_MMIO_BASE_DEFAULT;

void SelectCmosIndex(uint8_t Index) {
  const uint8_t Nmi = IoRead8(CMOS_INDEX_PORT) & CMOS_INDEX_NMI_MASK;
  IoWrite8(CMOS_INDEX_PORT, Nmi | (Index & CMOS_INDEX_MASK));
}

uint8_t ReadExtendedCmos(uint8_t Index) {
  IoWrite8(CMOS_EXT_INDEX_PORT, Index);
  return IoRead8(CMOS_EXT_DATA_PORT);
}

void SetExtendedCmosBits(uint8_t Index, uint8_t Bits) {
  IoWrite8(CMOS_EXT_INDEX_PORT, Index);
  IoWrite8(CMOS_EXT_DATA_PORT, IoRead8(CMOS_EXT_DATA_PORT) | Bits);
}

uint8_t ReadPmRegister(uint8_t Index) {
  IoWrite8(PM_INDEX_PORT, Index);
  return IoRead8(PM_DATA_PORT);
}

void WritePmRegister(uint8_t Index, uint8_t Value) {
  IoWrite8(PM_INDEX_PORT, Index);
  IoWrite8(PM_DATA_PORT, Value);
}

uint16_t ReadPmBase16(uint8_t LowIndex) {
  const uint8_t Low = ReadPmRegister(LowIndex);
  const uint8_t High = ReadPmRegister(static_cast<uint8_t>(LowIndex + 1));
  return static_cast<uint16_t>(Low | (High << 8));
}
