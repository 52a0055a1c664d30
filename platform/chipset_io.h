// SPDX-License-Identifier: BSD-2-Clause-Patent
// Reading and writing the chipset's registers by their declarations (platform/registers/), at
// each one's width, and the access rules behind them: the two CMOS banks' index/data pairs and
// the bank 0 index that keeps the NMI mask, the PM index/data pair and the memory-mapped window.
// Only the access layer reaches the CMOS ports (the layering check holds the rest to it).
#pragma once

#include <stdint.h>

#include "platform/hardware.h"
#include "platform/registers/cmos.h"
#include "platform/registers/register_types.h"

// Address of the chipset window. It starts at the physical address and is converted when
// the firmware switches to virtual addresses.
extern uintptr_t ChipsetMmioBase;

// I/O-space registers.
inline uint8_t ReadRegister(IoRegister8 Register) {
  return IoRead8(Register.Port);
}
inline uint16_t ReadRegister(IoRegister16 Register) {
  return IoRead16(Register.Port);
}
inline uint32_t ReadRegister(IoRegister32 Register) {
  return IoRead32(Register.Port);
}
inline void WriteRegister(IoRegister8 Register, uint8_t Value) {
  IoWrite8(Register.Port, Value);
}
inline void WriteRegister(IoRegister16 Register, uint16_t Value) {
  IoWrite16(Register.Port, Value);
}
inline void WriteRegister(IoRegister32 Register, uint32_t Value) {
  IoWrite32(Register.Port, Value);
}

// PM registers: the index to the index port, then one byte at the data port.
uint8_t ReadRegister(PmRegister Register);
void WriteRegister(PmRegister Register, uint8_t Value);

// A base address held in two PM registers, the low byte read first.
uint16_t ReadRegister(PmBaseRegister Register);

// Window registers. Inline so that a polling loop is a plain load per iteration.
inline uint8_t ReadRegister(WindowRegister8 Register) {
  return MmioRead8(ChipsetMmioBase + Register.Offset);
}
inline uint32_t ReadRegister(WindowRegister32 Register) {
  return MmioRead32(ChipsetMmioBase + Register.Offset);
}
inline void WriteRegister(WindowRegister8 Register, uint8_t Value) {
  MmioWrite8(ChipsetMmioBase + Register.Offset, Value);
}

// Read-modify-write of a byte register: the bits in Clear cleared, then the bits in Set set,
// in one write.
void UpdateRegister(PmRegister Register, uint8_t Clear, uint8_t Set);
void UpdateRegister(WindowRegister8 Register, uint8_t Clear, uint8_t Set);

// Bank 0 CMOS bytes, the clock's registers among them: the index (bits 0-6) to the index port
// with the NMI mask (bit 7) kept as the index port reads back, then one byte at the data port.
// Interrupts are left as they are: callers that need the index/data pair to be atomic mask them
// around it.
uint8_t ReadRegister(CmosRegister Register);
void WriteRegister(CmosRegister Register, uint8_t Value);

// A bank 0 CMOS byte written with the index as the whole index byte: the index port is not read,
// and the NMI mask goes out clear. The clock check's repair mark is written so, at start-up.
// Interrupts are left as they are.
inline void WriteRegisterClearingNmiMask(CmosRegister Register, uint8_t Value) {
  WriteRegister(CMOS_INDEX, Register);
  WriteRegister(CMOS_DATA, Value);
}

// Bank 1 CMOS bytes: the whole index byte to the index port, then one byte at the data port.
// Interrupts are not masked.
uint8_t ReadRegister(ExtendedCmosRegister Register);
// Inline: the driver itself never writes a whole bank 1 byte, only a board's hooks may, so an
// image whose board does not has none of it.
inline void WriteRegister(ExtendedCmosRegister Register, uint8_t Value) {
  WriteRegister(CMOS_EXT_INDEX, Register);
  WriteRegister(CMOS_EXT_DATA, Value);
}
// Sets Bits in a bank 1 byte, the index written once for the read and the write.
void SetRegisterBits(ExtendedCmosRegister Register, uint8_t Bits);
