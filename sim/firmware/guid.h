// GUID helpers for the simulated firmware, and the GUIDs that only the firmware side needs.
#pragma once

#include <string>

#include "platform/uefi/uefi_base.h"

namespace sim {

// The group that every EVT_SIGNAL_EXIT_BOOT_SERVICES event belongs to, as CreateEventEx
// names it.
inline constexpr EFI_GUID EFI_EVENT_GROUP_EXIT_BOOT_SERVICES = {
    0x27ABF055, 0xB1B8, 0x4C26, {0x80, 0x48, 0x74, 0x8F, 0x37, 0xBA, 0xA2, 0xDF}};

// The Loaded Image protocol, which every image handle carries.
inline constexpr EFI_GUID EFI_LOADED_IMAGE_PROTOCOL_GUID = {
    0x5B1B31A1, 0x9562, 0x11D2, {0x8E, 0x3F, 0x00, 0xA0, 0xC9, 0x69, 0x72, 0x3B}};

bool SameGuid(const EFI_GUID& A, const EFI_GUID& B);

// Registry form, e.g. "27CFAC88-46CC-11D4-9A38-0090273FC14D".
std::string GuidText(const EFI_GUID& Guid);

// Parses the registry form; false when Text is not one.
bool ParseGuid(const std::string& Text, EFI_GUID& Guid);

} // namespace sim
