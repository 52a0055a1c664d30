// SPDX-License-Identifier: BSD-2-Clause-Patent
// Time records as chipset-sim reads them, 2024-02-29T12:00:00[,tz=-300][,dst=1], and as its JSON
// document holds them; as its text prints them, by sim::TimeText.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/uefi/uefi_time.h"

namespace chipset_sim {

// The fields as written, unchecked, so that an invalid date (2023-02-30) reaches the driver's
// own validation. Empty when the text does not have the form or a field does not fit its
// EFI_TIME member (a year above 65535, a month, day, hour, minute, second or dst above 255, a
// time zone outside -32768 to 32767).
std::optional<EFI_TIME> ParseTime(const std::string& Text);

// Every member by its own name, in snake case: year, month, day, hour, minute, second,
// nanosecond, time_zone (2047 when unspecified), daylight.
nlohmann::ordered_json TimeJson(const EFI_TIME& Time);

} // namespace chipset_sim
