// Resets while a capsule update is pending: the variable test and the course each reset type
// takes instead of its plain sequence.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_runtime_services.h"

// Vendor GUID of "CapsuleUpdateData", whose existence marks a pending capsule update.
inline constexpr EFI_GUID CapsuleVariableGuid = {
    0x711C703F, 0xC285, 0x4B10, {0xA3, 0xB0, 0x36, 0xEC, 0xBD, 0x3C, 0x8B, 0xE2}};

// Asks the variable service afresh on every call; any failure counts as not pending.
BOOLEAN IsCapsulePending();

// EFI_NOT_READY when no capsule is pending. Otherwise a warm reset prepares the capsule sleep,
// a shutdown switches off without returning, any other type does nothing; then EFI_SUCCESS.
EFI_STATUS CapsuleResetDispatch(EFI_RESET_TYPE ResetType);
