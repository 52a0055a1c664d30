// SPDX-License-Identifier: BSD-2-Clause-Patent
// The start-up progress code, reported through the Status Code Runtime protocol.
#pragma once

#include "platform/uefi/status_code_protocol.h"
#include "platform/uefi/uefi_base.h"

// Found by LocateStatusCodeProtocol; used only during the entry, so never converted.
extern EFI_STATUS_CODE_PROTOCOL* StatusCodeProtocol;

// Looks the protocol up unless it is already known.
EFI_STATUS LocateStatusCodeProtocol();

// Reports the southbridge runtime driver's initialisation progress code.
EFI_STATUS ReportStartupProgress();
