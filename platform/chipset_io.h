// The chipset's register access rules: the CMOS index that keeps the NMI mask, the second
// CMOS bank, the PM index/data pair and the memory-mapped window.
#pragma once

#include <stdint.h>

#include "platform/hardware.h"
#include "platform/registers/chipset_window.h"

// Address of the chipset window. It starts at the physical address and is converted when
// the firmware switches to virtual addresses.
extern uintptr_t ChipsetMmioBase;

// Points the bank 0 CMOS index at Index (bits 0-6), keeping the NMI mask (bit 7) as the
// index port reads back. Interrupts are left as they are: callers that need the index/data
// pair to be atomic mask them around it.
void SelectCmosIndex(uint8_t Index);

// Bank 1 CMOS bytes: the whole index byte goes to the index port. Interrupts are not masked.
uint8_t ReadExtendedCmos(uint8_t Index);
// Sets Bits in a bank 1 byte, the index written once for the read and the write.
void SetExtendedCmosBits(uint8_t Index, uint8_t Bits);

// PM registers: index to the index port, then one byte at the data port.
uint8_t ReadPmRegister(uint8_t Index);
void WritePmRegister(uint8_t Index, uint8_t Value);

// A 16-bit base address held in two PM registers, the low byte (at LowIndex) read first.
uint16_t ReadPmBase16(uint8_t LowIndex);

// Window registers. Inline so that a polling loop is a plain load per iteration.
inline uint8_t ReadChipsetWindow8(uint32_t Offset) {
  return MmioRead8(ChipsetMmioBase + Offset);
}

inline void WriteChipsetWindow8(uint32_t Offset, uint8_t Value) {
  MmioWrite8(ChipsetMmioBase + Offset, Value);
}

inline uint32_t ReadChipsetWindow32(uint32_t Offset) {
  return MmioRead32(ChipsetMmioBase + Offset);
}
