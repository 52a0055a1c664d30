// SPDX-License-Identifier: BSD-2-Clause-Patent
// Resets while a capsule update is pending: the variable that marks one (its name, GUID and
// attributes, which the simulated platform uses too), the variable test, and the course each
// reset type takes instead of its plain sequence.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "platform/uefi/uefi_runtime_services.h"

// "CapsuleUpdateData", whose existence marks a pending capsule update, and its vendor GUID.
extern const CHAR16 CapsuleVariableName[];
inline constexpr EFI_GUID CapsuleVariableGuid = {
    0x711C703F, 0xC285, 0x4B10, {0xA3, 0xB0, 0x36, 0xEC, 0xBD, 0x3C, 0x8B, 0xE2}};

// The attributes a platform's capsule service gives the variable: non-volatile, and reachable
// at boot time and at run time, where a reset asks for it. The probe reads none of them: the
// variable's existence with a value alone decides.
inline constexpr UINT32 CAPSULE_VARIABLE_ATTRIBUTES =
    EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// Asks the variable service afresh on every call; any failure counts as not pending.
BOOLEAN IsCapsulePending();

// EFI_NOT_READY when no capsule is pending. Otherwise a warm reset prepares the capsule sleep,
// a shutdown switches off without returning, any other type does nothing; then EFI_SUCCESS.
EFI_STATUS CapsuleResetDispatch(EFI_RESET_TYPE ResetType);
