// The SetVirtualAddressMap runtime service: the firmware's half of the switch to virtual
// addresses.
#include "platform/uefi/event_groups.h"
#include "sim/firmware/crc32.h"
#include "sim/firmware/firmware.h"
#include "sim/firmware/runtime_services.h"

namespace sim {

EFI_STATUS Firmware::SwitchToVirtual(UINTN MemoryMapSize, UINTN DescriptorSize,
                                     UINT32 DescriptorVersion,
                                     const EFI_MEMORY_DESCRIPTOR* VirtualMap) {
  // Only once, and only after ExitBootServices.
  if (Phase_ != FirmwarePhase::AfterExitBootServices) {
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
  if (EFI_STATUS Status = AddressMap_.Apply(Descriptors); EFI_ERROR(Status)) {
    return Status;
  }

  // The runtime core calls the group's notifications itself, at TPL_NOTIFY, in the order their
  // events were created; ConvertPointer works only meanwhile.
  Switching_ = true;
  const EFI_TPL Caller = Priority_.Current();
  Priority_.Set(TPL_NOTIFY);
  for (Event* Member : Events_.Members(EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE)) {
    ++Member->SignalCount;
    ++Member->NotifyCount;
    Member->NotifyFunction(Member->Handle(), Member->NotifyContext);
  }
  Priority_.Set(Caller);
  Switching_ = false;

  // The table moves to its virtual address with every slot the driver wrote; what is left at
  // the physical address is no longer mapped, so a call through it fails.
  VirtualTable_->Table = PhysicalTable_->Table;
  UpdateTableCrc32(VirtualTable_->Table.Hdr);
  RetirePhysicalRuntimeServices(PhysicalTable_->Table);
  System_.RuntimeServices = &VirtualTable_->Table;
  UpdateTableCrc32(System_.Hdr);
  Phase_ = FirmwarePhase::Virtual;
  return EFI_SUCCESS;
}

} // namespace sim
