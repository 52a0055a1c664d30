// What the platform does last before the capsule sleep, and the rule for the argument of the
// platform's sleep protocol, for a platform whose driver holds the SMM services table.
#pragma once

#include "platform/uefi/uefi_base.h"

// The platform protocol found through the SMM services table's SmmLocateProtocol.
inline constexpr EFI_GUID PLATFORM_SLEEP_PROTOCOL_GUID = {
    0x4FC43BBE, 0x1433, 0x4951, {0xAC, 0x2D, 0x0D, 0x01, 0xFE, 0xC0, 0x0E, 0xB1}};

// CPUID leaf whose EAX gives the processor's signature (family, model, stepping).
inline constexpr UINT32 CPUID_EXTENDED_SIGNATURE = 0x80000001;
// Extended family (bits 20-27), extended model (16-19) and family (8-11).
inline constexpr UINT32 CPUID_SIGNATURE_FAMILY_MODEL_MASK = 0x0FFF0F00;
// Family 0x0F + 0x06 = 0x15 with extended model 6: models 0x60 to 0x6F.
inline constexpr UINT32 CPUID_SIGNATURE_FAMILY_15_MODEL_6X = 0x00660F00;

inline constexpr UINT32 PLATFORM_SLEEP_FAMILY_15_MODEL_6X = 1;
inline constexpr UINT32 PLATFORM_SLEEP_OTHER_PROCESSOR = 2;

// The one argument of the sleep protocol's first operation, from CPUID_EXTENDED_SIGNATURE's
// EAX: the processor family 0x15 models 0x60-0x6F need their own preparation.
constexpr UINT32 PlatformSleepArgument(UINT32 SignatureEax) {
  return (SignatureEax & CPUID_SIGNATURE_FAMILY_MODEL_MASK) == CPUID_SIGNATURE_FAMILY_15_MODEL_6X
             ? PLATFORM_SLEEP_FAMILY_15_MODEL_6X
             : PLATFORM_SLEEP_OTHER_PROCESSOR;
}
