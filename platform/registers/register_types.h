// How a register is reached and how wide it is. Each register the driver touches is declared
// once, as one of these, in the header of its chip function; platform/chipset_io.h reads and
// writes it by that declaration, at its width.
//
// The CMOS RAM is not among them: its bytes, the clock's registers included, are an array
// reached through an index/data port pair, and they are named by their index (cmos.h,
// rtc_registers.h).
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
