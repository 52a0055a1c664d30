// SPDX-License-Identifier: BSD-2-Clause-Patent
// How a register is reached and how wide it is. Each register the driver touches is declared
// once, as one of these, in the header of its chip function; platform/chipset_io.h reads and
// writes it by that declaration, at its width.
#pragma once

#include <stdint.h>

// A register in the processor's I/O space.
struct IoRegister8 {
  uint16_t Port;
};
struct IoRegister16 {
  uint16_t Port;
};
struct IoRegister32 {
  uint16_t Port;
};

// A byte of the power-management register file behind the PM index/data pair.
struct PmRegister {
  uint8_t Index;
};

// A 16-bit I/O base address held in two PM registers, the low byte at LowIndex and the high
// byte in the register after it.
struct PmBaseRegister {
  uint8_t LowIndex;
};

// A register in the chipset's memory-mapped window, at its offset from the window's base.
struct WindowRegister8 {
  uint32_t Offset;
};
struct WindowRegister32 {
  uint32_t Offset;
};

// A byte of the CMOS RAM, named by its index in its bank: bank 0, the clock's bank behind ports
// 0x70/0x71 (the clock's registers, rtc_registers.h, and the RAM bytes after them, cmos.h), or
// bank 1, the extended bank behind 0x72/0x73 (cmos.h). Each bank's index is a type of its own to
// which nothing converts, neither a bare number nor an index of the other bank, so that an index
// cannot reach the other bank's functions. An index still converts to its number, as the index
// of an array does: the simulated machine keeps each bank as an array of bytes.
enum CmosRegister : uint8_t {};
enum ExtendedCmosRegister : uint8_t {};
