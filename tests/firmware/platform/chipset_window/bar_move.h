// SPDX-License-Identifier: BSD-2-Clause-Patent
// Moving a memory base address register of a PCI function to a fixed address, with the
// function's memory decoding off while the register is half written.
#pragma once

#include "tests/firmware/platform/chipset_window/pci_config.h"

enum class BarMoveOutcome {
  Moved,
  NotMemory,  // an I/O BAR
  WrongSize,  // smaller than needed, or larger than the target's alignment allows
  DidNotTake, // the register did not read back the target
};

struct BarMove {
  BarMoveOutcome Outcome;
  UINT64 From; // the address the firmware had given it
  UINT64 Size;
  UINT64 Seen; // what the register read after the move
};

// Moves BAR number Bar of At to To, which the BAR's size must divide; the BAR must span at
// least MinimumSize bytes. Memory decoding is on afterwards, whatever the outcome.
BarMove MoveMemoryBar(PciFunction At, UINT8 Bar, UINT64 To, UINT64 MinimumSize);
