// SPDX-License-Identifier: BSD-2-Clause-Patent
// CMOS: the index/data port pairs of the two banks, and the CMOS bytes outside the clock that
// the driver touches. Only the access layer uses the ports (platform/chipset_io.h, which reads
// and writes a byte by its bank's index type); the layering check holds the rest of the driver
// and the boards to it.
#pragma once

#include <stdint.h>

#include "platform/registers/register_types.h"

// Bank 0: index port (bit 7 masks NMI, bits 0-6 select the byte) and data port.
inline constexpr IoRegister8 CMOS_INDEX = {0x70};
inline constexpr IoRegister8 CMOS_DATA = {0x71};
inline constexpr uint8_t CMOS_INDEX_NMI_MASK = 0x80; // NMI disabled while set
inline constexpr uint8_t CMOS_INDEX_MASK = 0x7F;

// Bank 1: the whole byte written to the index port selects the byte.
inline constexpr IoRegister8 CMOS_EXT_INDEX = {0x72};
inline constexpr IoRegister8 CMOS_EXT_DATA = {0x73};

// Bank 0 byte set to CMOS_REPAIR_MARK whenever the clock check at load repairs the clock.
inline constexpr CmosRegister CMOS_REPAIR_MARKER{0x50};
inline constexpr uint8_t CMOS_REPAIR_MARK = 0xEE;

// Bank 1 byte that the platform sets to CMOS_FORCE_REPAIR_MARK to have the clock repaired.
inline constexpr ExtendedCmosRegister CMOS_EXT_HEALTH_MARKER{0x9F};
inline constexpr uint8_t CMOS_FORCE_REPAIR_MARK = 0x55;

// Bank 1 byte whose bit 6 is set before the capsule sleep.
inline constexpr ExtendedCmosRegister CMOS_EXT_SLEEP_FLAGS{0x84};
inline constexpr uint8_t CMOS_EXT_SLEEP_FLAGS_CAPSULE = 0x40;
