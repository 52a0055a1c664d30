// SPDX-License-Identifier: BSD-2-Clause-Patent
// GUID helpers for the simulated firmware.
#pragma once

#include <string>

#include "platform/uefi/uefi_base.h"

namespace sim {

bool SameGuid(const EFI_GUID& A, const EFI_GUID& B);

// Registry form, e.g. "27CFAC88-46CC-11D4-9A38-0090273FC14D".
std::string GuidText(const EFI_GUID& Guid);

// Parses the registry form; false when Text is not one.
bool ParseGuid(const std::string& Text, EFI_GUID& Guid);

} // namespace sim
