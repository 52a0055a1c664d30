// SPDX-License-Identifier: BSD-2-Clause-Patent
// PCI configuration space through the host bridge's configuration address and data ports,
// usable before and after the firmware's PCI enumeration alike.
#pragma once

#include "platform/uefi/uefi_base.h"

inline constexpr UINT16 PCI_CONFIG_ADDRESS_PORT = 0xCF8;
inline constexpr UINT16 PCI_CONFIG_DATA_PORT = 0xCFC;
inline constexpr UINT32 PCI_CONFIG_ENABLE = 0x80000000;

// Type 0 header registers.
inline constexpr UINT8 PCI_VENDOR_ID = 0x00; // device ID in the upper half
inline constexpr UINT16 PCI_VENDOR_NONE = 0xFFFF;
inline constexpr UINT8 PCI_COMMAND = 0x04;
inline constexpr UINT16 PCI_COMMAND_MEMORY_SPACE = 0x0002;
inline constexpr UINT8 PCI_HEADER_TYPE = 0x0E;
inline constexpr UINT8 PCI_HEADER_MULTI_FUNCTION = 0x80;
inline constexpr UINT8 PCI_BAR0 = 0x10;

// Base address register bits.
inline constexpr UINT32 PCI_BAR_IO_SPACE = 0x1;
inline constexpr UINT32 PCI_BAR_TYPE_MASK = 0x6;
inline constexpr UINT32 PCI_BAR_TYPE_64BIT = 0x4;
inline constexpr UINT32 PCI_BAR_MEMORY_FLAGS = 0xF;

struct PciFunction {
  UINT8 Bus;
  UINT8 Device;
  UINT8 Function;
};

UINT32 ReadPciConfig32(PciFunction At, UINT8 Offset);
void WritePciConfig32(PciFunction At, UINT8 Offset, UINT32 Value);
UINT16 ReadPciConfig16(PciFunction At, UINT8 Offset);
void WritePciConfig16(PciFunction At, UINT8 Offset, UINT16 Value);

// Looks through every bus, device and function; true with the first match in Found.
bool FindPciFunction(UINT16 VendorId, UINT16 DeviceId, PciFunction& Found);
