// SPDX-License-Identifier: BSD-2-Clause-Patent
// The SetVirtualAddressMap runtime service: the firmware's half of the switch to virtual
// addresses, from the call through the table to the physical table it leaves behind.
#include "platform/uefi/event_groups.h"
#include "sim/firmware/crc32.h"
#include "sim/firmware/firmware.h"
#include "sim/firmware/misuse_stub.h"
#include "sim/firmware/service_call.h"

namespace sim {
namespace {

// Makes every slot report a call through the table that the switch left behind.
void RetirePhysicalTable(EFI_RUNTIME_SERVICES& Table) {
  SIM_MISUSE_SLOT(Table, GetTime, PhysicalTableStale);
  SIM_MISUSE_SLOT(Table, SetTime, PhysicalTableStale);
  SIM_MISUSE_SLOT(Table, GetWakeupTime, PhysicalTableStale);
  SIM_MISUSE_SLOT(Table, SetWakeupTime, PhysicalTableStale);
  SIM_MISUSE_SLOT(Table, SetVirtualAddressMap, PhysicalTableStale);
  SIM_MISUSE_SLOT(Table, ConvertPointer, PhysicalTableStale);
  SIM_MISUSE_SLOT(Table, GetVariable, PhysicalTableStale);
  SIM_MISUSE_SLOT(Table, GetNextVariableName, PhysicalTableStale);
  SIM_MISUSE_SLOT(Table, SetVariable, PhysicalTableStale);
  SIM_MISUSE_SLOT(Table, GetNextHighMonotonicCount, PhysicalTableStale);
  SIM_MISUSE_SLOT(Table, ResetSystem, PhysicalTableStale);
  SIM_MISUSE_SLOT(Table, UpdateCapsule, PhysicalTableStale);
  SIM_MISUSE_SLOT(Table, QueryCapsuleCapabilities, PhysicalTableStale);
  SIM_MISUSE_SLOT(Table, QueryVariableInfo, PhysicalTableStale);
}

} // namespace

EFI_STATUS EFIAPI Firmware::SetVirtualAddressMapService(UINTN MemoryMapSize, UINTN DescriptorSize,
                                                        UINT32 DescriptorVersion,
                                                        const EFI_MEMORY_DESCRIPTOR* VirtualMap) {
  ServiceCall Call("SetVirtualAddressMap",
                   {MemoryMapSize, DescriptorSize, DescriptorVersion, Address(VirtualMap)});
  return Call.Return(
      Call.Fw().SwitchToVirtual(MemoryMapSize, DescriptorSize, DescriptorVersion, VirtualMap));
}

EFI_STATUS Firmware::SwitchToVirtual(UINTN MemoryMapSize, UINTN DescriptorSize,
                                     UINT32 DescriptorVersion,
                                     const EFI_MEMORY_DESCRIPTOR* VirtualMap) {
  // Only once, and only after ExitBootServices.
  if (phase_ != FirmwarePhase::AfterExitBootServices) {
    return EFI_UNSUPPORTED;
  }
  if (VirtualMap == nullptr || DescriptorSize < sizeof(EFI_MEMORY_DESCRIPTOR) ||
      DescriptorVersion != EFI_MEMORY_DESCRIPTOR_VERSION || MemoryMapSize % DescriptorSize != 0) {
    return EFI_INVALID_PARAMETER;
  }
  // The descriptor size is the caller's stride, which may exceed our structure's size.
  std::vector<EFI_MEMORY_DESCRIPTOR> Descriptors;
  for (UINTN Index = 0; Index < MemoryMapSize / DescriptorSize; ++Index) {
    Descriptors.push_back(*MemoryDescriptorAt(VirtualMap, DescriptorSize, Index));
  }
  if (EFI_STATUS Status = address_map_.Apply(Descriptors); EFI_ERROR(Status)) {
    return Status;
  }

  // The runtime core calls the group's notifications itself, at TPL_NOTIFY, in the order their
  // events were created; ConvertPointer works only meanwhile.
  switching_ = true;
  const EFI_TPL Caller = priority_.Current();
  priority_.Set(TPL_NOTIFY);
  for (Event* Member : events_.Members(EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE)) {
    ++Member->SignalCount;
    ++Member->NotifyCount;
    Member->NotifyFunction(Member->Handle(), Member->NotifyContext);
  }
  priority_.Set(Caller);
  switching_ = false;

  // The table moves to its virtual address with every slot the driver wrote; what is left at
  // the physical address is no longer mapped, so a call through it fails.
  virtual_table_->Table = physical_table_->Table;
  UpdateTableCrc32(virtual_table_->Table.Hdr);
  RetirePhysicalTable(physical_table_->Table);
  system_.RuntimeServices = &virtual_table_->Table;
  UpdateTableCrc32(system_.Hdr);
  phase_ = FirmwarePhase::Virtual;
  return EFI_SUCCESS;
}

} // namespace sim
