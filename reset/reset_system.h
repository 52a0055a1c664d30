// SPDX-License-Identifier: BSD-2-Clause-Patent
// The ResetSystem runtime service, and the GUID that selects the board's own reset sequence.
#pragma once

#include "board/board_settings.h"
#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_runtime_services.h"

// A platform-specific reset whose ResetData starts with this GUID takes the board's own reset
// sequence; any other platform-specific reset is carried out as a warm reset.
inline constexpr EFI_GUID PlatformResetGuid = BOARD_PLATFORM_RESET_GUID;

// The runtime service. Does not return for a reset or power-off; returns for an unknown reset
// type, and for a warm reset (or a platform-specific one carried out as warm) whose capsule
// sleep preparation ran instead.
void EFIAPI ResetSystem(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                        const void* ResetData);
