// SPDX-License-Identifier: BSD-2-Clause-Patent
// Calendar times as text, for chipset-sim's output, the fuzz harness's findings and the tests'
// messages: one form, "2024-02-29 12:00:00", the date and the time of day.
#pragma once

#include <chrono>
#include <string>

#include "platform/uefi/uefi_time.h"

namespace sim {

// "2024-02-29 12:00:00": the record's date and time of day, its fields as they stand, so that
// a record the driver would refuse (2023-02-30, a month of 255) shows what it holds.
std::string DateTimeText(const EFI_TIME& Time);
// The same for a calendar time: the simulated clock's, a test's.
std::string DateTimeText(std::chrono::sys_seconds Time);

// The whole record as chipset-sim and the fuzz harness print it: "2024-02-29 12:00:00 tz=-300
// dst=1", the time zone as "unspecified" for 2047, and " ns=N" after it when the nanosecond is
// not 0.
std::string TimeText(const EFI_TIME& Time);

} // namespace sim
