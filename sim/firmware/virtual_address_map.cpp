// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/virtual_address_map.h"

#include <algorithm>

#include "platform/uefi/uefi_runtime_services.h"
#include "sim/firmware/firmware_misuse.h"

namespace sim {

std::vector<EFI_MEMORY_DESCRIPTOR> VirtualAddressMap::PlannedMap() const {
  std::vector<EFI_MEMORY_DESCRIPTOR> Map;
  for (const RuntimeRegion& R : regions_) {
    Map.push_back(
        {R.Type, R.PhysicalStart, R.PlannedVirtualStart, R.NumberOfPages, EFI_MEMORY_RUNTIME});
  }
  return Map;
}

EFI_STATUS VirtualAddressMap::Apply(std::span<const EFI_MEMORY_DESCRIPTOR> Descriptors) {
  std::vector<EFI_VIRTUAL_ADDRESS> Chosen;
  for (const RuntimeRegion& R : regions_) {
    // Start and page count must both be equal; a descriptor that merges two regions matches
    // neither. Descriptors that fit no region are ignored.
    auto Found = std::ranges::find_if(Descriptors, [&](const EFI_MEMORY_DESCRIPTOR& D) {
      return (D.Attribute & EFI_MEMORY_RUNTIME) != 0 && D.PhysicalStart == R.PhysicalStart &&
             D.NumberOfPages == R.NumberOfPages;
    });
    if (Found == Descriptors.end()) {
      return EFI_NO_MAPPING;
    }
    if (R.VirtualStartFixed && Found->VirtualStart != R.PlannedVirtualStart) {
      throw FirmwareMisuse("SetVirtualAddressMap moves " + R.Name +
                           ", which the simulated firmware keeps at its planned address");
    }
    Chosen.push_back(Found->VirtualStart);
  }
  for (size_t I = 0; I < regions_.size(); ++I) {
    regions_[I].VirtualStart = Chosen[I];
  }
  // Hooks run only after the loop above, so each can already look up the address of any region.
  for (const RuntimeRegion& R : regions_) {
    for (const RegionMappedHook& Hook : hooks_) {
      Hook(R);
    }
  }
  return EFI_SUCCESS;
}

std::optional<EFI_VIRTUAL_ADDRESS>
VirtualAddressMap::VirtualAddressOf(EFI_PHYSICAL_ADDRESS Physical) const {
  for (const RuntimeRegion& R : regions_) {
    // Subtracting avoids overflow in start plus length. With one page at 0x1000 mapped to 0x8000,
    // 0x1234 gives 0x8234 and 0x2000 is outside.
    if (R.VirtualStart && Physical >= R.PhysicalStart &&
        Physical - R.PhysicalStart < R.NumberOfPages * EFI_PAGE_SIZE) {
      return *R.VirtualStart + (Physical - R.PhysicalStart);
    }
  }
  return std::nullopt;
}

EFI_STATUS VirtualAddressMap::Convert(UINTN DebugDisposition, void** Address) const {
  if (Address == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  if (*Address == nullptr) {
    return (DebugDisposition & EFI_OPTIONAL_PTR) != 0 ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
  }
  std::optional<EFI_VIRTUAL_ADDRESS> Virtual =
      VirtualAddressOf(reinterpret_cast<EFI_PHYSICAL_ADDRESS>(*Address));
  // On failure the caller's pointer keeps its old value.
  if (!Virtual) {
    return EFI_NOT_FOUND;
  }
  *Address = reinterpret_cast<void*>(*Virtual);
  return EFI_SUCCESS;
}

} // namespace sim
