// SPDX-License-Identifier: BSD-2-Clause-Patent
// The arguments of chipset-sim's steps, one parser per kind: the check of the command line
// before the run and the session performing the steps read them with the same function. Each
// throws std::invalid_argument naming the word that is not of its kind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/uefi/uefi_runtime_services.h"

namespace chipset_sim {

// A time record as time_record_text.h reads it.
EFI_TIME ParseTimeArgument(const std::string& Word);

// 0 to 0xFFFFFFFF, in decimal or in hexadecimal after 0x.
UINT32 ParseCount(const std::string& Word);

// "5s", "10ms", "2h" (ns, us, ms, s, min, h) as virtual nanoseconds, at most 2^64 - 1.
uint64_t ParseDuration(const std::string& Word);

// "on" or "off".
bool ParseSwitch(const std::string& Word);

// ResetSystem's type and the GUID its ResetData starts with, if any.
struct ResetRequest {
  EFI_RESET_TYPE Type;
  std::optional<EFI_GUID> Data;
};

// cold, warm, shutdown, platform (the platform's own reset GUID), platform=GUID, or a reset
// type as a count (no ResetData).
ResetRequest ParseReset(const std::string& Word);

} // namespace chipset_sim
