// SPDX-License-Identifier: BSD-2-Clause-Patent
// The runtime part of the memory map and ConvertPointer. Each runtime region has a physical
// range and, once the operating system has called SetVirtualAddressMap, a virtual one; a
// pointer converts only if it lies in such a region.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/uefi/uefi_boot_services.h"

namespace sim {

struct RuntimeRegion {
  std::string Name;
  UINT32 Type = EfiRuntimeServicesData;
  EFI_PHYSICAL_ADDRESS PhysicalStart = 0;
  UINT64 NumberOfPages = 1;
  // The virtual address the default map gives the region; for a region whose contents the
  // firmware itself moves (its runtime table) the only one it accepts.
  EFI_VIRTUAL_ADDRESS PlannedVirtualStart = 0;
  bool VirtualStartFixed = false;
  // Set by SetVirtualAddressMap.
  std::optional<EFI_VIRTUAL_ADDRESS> VirtualStart;
};

// Told of each region's virtual address during SetVirtualAddressMap, before any
// virtual-address-change notification runs.
using RegionMappedHook = std::function<void(const RuntimeRegion& Region)>;

class VirtualAddressMap {
public:
  void AddRegion(RuntimeRegion Region) { regions_.push_back(std::move(Region)); }
  void OnRegionMapped(RegionMappedHook Hook) { hooks_.push_back(std::move(Hook)); }
  // Forgets every region and hook, the storage kept.
  void Clear() {
    regions_.clear();
    hooks_.clear();
  }

  // The runtime descriptors of the memory map, virtual addresses filled in as planned: what an
  // operating system would pass to SetVirtualAddressMap.
  std::vector<EFI_MEMORY_DESCRIPTOR> PlannedMap() const;

  // Takes the virtual addresses from the descriptors. EFI_NO_MAPPING when a runtime region has
  // no descriptor; a region that must stay at its planned address and is moved elsewhere is a
  // misuse of the simulation.
  EFI_STATUS Apply(std::span<const EFI_MEMORY_DESCRIPTOR> Descriptors);

  // ConvertPointer's semantics (without the "only during the switch" rule, which the service
  // enforces).
  EFI_STATUS Convert(UINTN DebugDisposition, void** Address) const;

  std::optional<EFI_VIRTUAL_ADDRESS> VirtualAddressOf(EFI_PHYSICAL_ADDRESS Physical) const;

private:
  std::vector<RuntimeRegion> regions_;
  std::vector<RegionMappedHook> hooks_;
};

} // namespace sim
