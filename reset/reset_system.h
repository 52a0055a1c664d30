// The ResetSystem runtime service and the hooks that run before every reset sequence.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_runtime_services.h"

// A platform-specific reset whose ResetData starts with this GUID takes the platform's own
// reset sequence; any other platform-specific reset is carried out as a warm reset.
inline constexpr EFI_GUID PlatformResetGuid = {
    0x989ED93E, 0x1470, 0x4D9E, {0xBB, 0xC7, 0x18, 0x26, 0x95, 0x33, 0x72, 0x15}};

// Runs on every ResetSystem call, before the reset sequence, with ResetSystem's arguments as
// received. Results are ignored; a hook may end the call by not returning.
using RESET_HOOK = EFI_STATUS (*)(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                                  const void* ResetData);

// Null-terminated, called in order.
extern const RESET_HOOK ResetHookList[];

// Shows the requested reset type on the POST code display.
EFI_STATUS ResetPostCodeHook(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                             const void* ResetData);

// The runtime service. Does not return for a reset or power-off; returns for an unknown reset
// type, and for a warm reset (or a platform-specific one carried out as warm) whose capsule
// sleep preparation ran instead.
void EFIAPI ResetSystem(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                        const void* ResetData);
