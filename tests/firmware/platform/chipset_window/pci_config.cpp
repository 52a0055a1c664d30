// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "tests/firmware/platform/chipset_window/pci_config.h"

#include "platform/hardware.h"
#include "platform/interrupts_masked.h"

namespace {

// Reaches PCI configuration space by writing a register's address to one port and then moving its
// value through the data port. The address port is shared state, so each accessor holds
// InterruptsMasked across both steps: a handler selecting another register in between would
// redirect the data access. FindPciFunction scans the buses through these same accessors.
constexpr UINT32 ConfigAddress(PciFunction At, UINT8 Offset) {
  return PCI_CONFIG_ENABLE | UINT32{At.Bus} << 16 | UINT32{At.Device} << 11 |
         UINT32{At.Function} << 8 | (Offset & 0xFCu);
}

// ConfigAddress drops the offset's low two bits, so they select the port instead: offset 0x0E
// gives dword 0x0C and port 0xCFE.
constexpr UINT16 DataPort(UINT8 Offset) {
  return static_cast<UINT16>(PCI_CONFIG_DATA_PORT + (Offset & 0x3u));
}

constexpr UINT8 DevicesPerBus = 32;
constexpr UINT8 FunctionsPerDevice = 8;

} // namespace

UINT32 ReadPciConfig32(PciFunction At, UINT8 Offset) {
  InterruptsMasked Masked;
  IoWrite32(PCI_CONFIG_ADDRESS_PORT, ConfigAddress(At, Offset));
  return IoRead32(PCI_CONFIG_DATA_PORT);
}

void WritePciConfig32(PciFunction At, UINT8 Offset, UINT32 Value) {
  InterruptsMasked Masked;
  IoWrite32(PCI_CONFIG_ADDRESS_PORT, ConfigAddress(At, Offset));
  IoWrite32(PCI_CONFIG_DATA_PORT, Value);
}

UINT16 ReadPciConfig16(PciFunction At, UINT8 Offset) {
  InterruptsMasked Masked;
  IoWrite32(PCI_CONFIG_ADDRESS_PORT, ConfigAddress(At, Offset));
  return IoRead16(DataPort(Offset));
}

void WritePciConfig16(PciFunction At, UINT8 Offset, UINT16 Value) {
  InterruptsMasked Masked;
  IoWrite32(PCI_CONFIG_ADDRESS_PORT, ConfigAddress(At, Offset));
  IoWrite16(DataPort(Offset), Value);
}

bool FindPciFunction(UINT16 VendorId, UINT16 DeviceId, PciFunction& Found) {
  const UINT32 Wanted = UINT32{DeviceId} << 16 | VendorId;
  // A UINT8 counter would wrap from 0xFF to 0 and never end this loop.
  for (UINT32 Bus = 0; Bus <= 0xFF; ++Bus) {
    for (UINT8 Device = 0; Device < DevicesPerBus; ++Device) {
      for (UINT8 Function = 0; Function < FunctionsPerDevice; ++Function) {
        PciFunction At = {static_cast<UINT8>(Bus), Device, Function};
        UINT32 Ids = ReadPciConfig32(At, PCI_VENDOR_ID);
        if ((Ids & 0xFFFF) == PCI_VENDOR_NONE) {
          // A device must implement function 0, but its higher functions may have gaps, which are
          // skipped.
          if (Function == 0) {
            break; // no device here
          }
          continue;
        }
        if (Ids == Wanted) {
          Found = At;
          return true;
        }
        if (Function == 0 &&
            (ReadPciConfig16(At, PCI_HEADER_TYPE) & PCI_HEADER_MULTI_FUNCTION) == 0) {
          break; // a single-function device
        }
      }
    }
  }
  return false;
}
