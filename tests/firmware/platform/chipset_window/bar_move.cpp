// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/firmware/platform/chipset_window/bar_move.h"

namespace {

struct BarRegister {
  PciFunction At;
  UINT8 Low;
  bool Wide; // 64 bits: the next register holds the upper half

  UINT64 Read() const {
    UINT64 Value = ReadPciConfig32(At, Low);
    if (Wide) {
      Value |= UINT64{ReadPciConfig32(At, static_cast<UINT8>(Low + 4))} << 32;
    }
    return Value;
  }
  void Write(UINT64 Value) const {
    WritePciConfig32(At, Low, static_cast<UINT32>(Value));
    if (Wide) {
      WritePciConfig32(At, static_cast<UINT8>(Low + 4), static_cast<UINT32>(Value >> 32));
    }
  }
};

// The size by the standard probe: all ones written, the bits that stay zero give the size.
UINT64 ProbeSize(const BarRegister& Register, UINT64 Current) {
  Register.Write(~UINT64{0});
  UINT64 Mask = Register.Read() & ~UINT64{PCI_BAR_MEMORY_FLAGS};
  Register.Write(Current);
  if (!Register.Wide) {
    Mask |= ~UINT64{0xFFFFFFFF};
  }
  return ~Mask + 1;
}

} // namespace

BarMove MoveMemoryBar(PciFunction At, UINT8 Bar, UINT64 To, UINT64 MinimumSize) {
  const auto Low = static_cast<UINT8>(PCI_BAR0 + 4 * Bar);
  const UINT32 Flags = ReadPciConfig32(At, Low) & PCI_BAR_MEMORY_FLAGS;
  if ((Flags & PCI_BAR_IO_SPACE) != 0) {
    return {BarMoveOutcome::NotMemory, 0, 0, 0};
  }
  const BarRegister Register = {At, Low, (Flags & PCI_BAR_TYPE_MASK) == PCI_BAR_TYPE_64BIT};
  const UINT64 From = Register.Read() & ~UINT64{PCI_BAR_MEMORY_FLAGS};

  // Decoding stays off across both halves, or the BAR would sit for a moment at an address
  // made of the new low and the old high half.
  const UINT16 Command = ReadPciConfig16(At, PCI_COMMAND);
  WritePciConfig16(At, PCI_COMMAND, static_cast<UINT16>(Command & ~PCI_COMMAND_MEMORY_SPACE));
  const UINT64 Size = ProbeSize(Register, From | Flags);
  BarMoveOutcome Outcome = BarMoveOutcome::WrongSize;
  UINT64 Seen = From;
  if (Size >= MinimumSize && To % Size == 0) {
    Register.Write(To);
    Seen = Register.Read() & ~UINT64{PCI_BAR_MEMORY_FLAGS};
    Outcome = Seen == To ? BarMoveOutcome::Moved : BarMoveOutcome::DidNotTake;
  }
  WritePciConfig16(At, PCI_COMMAND, static_cast<UINT16>(Command | PCI_COMMAND_MEMORY_SPACE));
  return {Outcome, From, Size, Seen};
}
