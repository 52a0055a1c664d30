// SPDX-License-Identifier: BSD-2-Clause-Patent
// Time records for tests: a builder and GoogleTest's printer, so that a failing expectation
// shows every field of a record (the date and time of day alone: sim::DateTimeText).
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/uefi/uefi_time.h"

namespace test_support {

// The zone defaults to 0 (UTC), a zone every service accepts; a caller that needs
// EFI_UNSPECIFIED_TIMEZONE says so.
EFI_TIME Efi(uint16_t Year, uint8_t Month, uint8_t Day, uint8_t Hour = 0, uint8_t Minute = 0,
             uint8_t Second = 0, int16_t TimeZone = 0, uint8_t Daylight = 0);

EFI_TIME WithNanosecond(EFI_TIME Time, uint32_t Nanosecond);

} // namespace test_support

// Every field, the pads too: "2024-02-29 12:00:00.000000000 tz=-300 dst=1 pad1=0 pad2=0".
void PrintTo(const EFI_TIME& Time, std::ostream* Out);
