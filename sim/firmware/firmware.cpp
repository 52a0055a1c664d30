// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/firmware.h"

#include "platform/uefi/event_groups.h"
#include "platform/uefi/loaded_image_protocol.h"
#include "sim/firmware/boot_services.h"
#include "sim/firmware/crc32.h"
#include "sim/firmware/runtime_services.h"

namespace sim {
namespace {

// Runs the life of one simulated firmware. The constructor claims Active and PowerOn builds the
// state and the tables; ExitBootServices and then SetVirtualAddressMap play the loader's part. The
// table functions receive no object pointer, so they find their firmware through Current, which
// reads Active.
Firmware* Active = nullptr;

} // namespace

Firmware::Firmware(const FirmwareOptions& Options)
    : physical_table_(std::make_unique<RuntimeTablePage>()),
      virtual_table_(std::make_unique<RuntimeTablePage>()) {
  // Checked before Active is assigned: a constructor that throws runs no destructor, so the
  // firmware already running stays current.
  if (Active != nullptr) {
    throw std::logic_error("a simulated firmware is already running");
  }
  Active = this;
  PowerOn(Options);
}

// Reuses the two table pages allocated by the constructor, so the addresses of the physical and
// virtual tables stay the same across a reset.
void Firmware::PowerOn(const FirmwareOptions& Options) {
  events_.Clear();
  priority_.Set(TPL_APPLICATION);
  protocols_.Clear();
  variables_.Clear();
  variable_access_.SetAtRuntime(false);
  address_map_.Clear();
  faults_.Clear();
  log_.Clear();
  log_.SetObserver({});
  installations_.clear();
  phase_ = FirmwarePhase::BootTime;
  switching_ = false;
  status_code_.reset();
  smm_base2_.reset();
  loaded_image_ = 0;
  // Must be null before the Install at the end: the database was cleared, so an old handle would
  // not be found and Install would answer EFI_INVALID_PARAMETER.
  image_handle_ = nullptr;

  system_ = {};
  boot_ = {};
  physical_table_->Table = {};
  virtual_table_->Table = {};
  FillBootServices(boot_);
  FillRuntimeServices(physical_table_->Table);
  FillRuntimeServices(virtual_table_->Table);

  system_.Hdr.Signature = EFI_SYSTEM_TABLE_SIGNATURE;
  // The major number sits in the high 16 bits and the minor in the low: 2 and 70 give 0x00020046.
  system_.Hdr.Revision = (2 << 16) | 70;
  system_.Hdr.HeaderSize = sizeof system_;
  system_.FirmwareVendor = vendor_;
  system_.FirmwareRevision = 0x00010000;
  system_.RuntimeServices = &physical_table_->Table;
  system_.BootServices = &boot_;
  // The checksum covers HeaderSize bytes, here the whole table, so it comes after the last field
  // is written.
  UpdateTableCrc32(system_.Hdr);

  // The runtime table moves to its virtual copy; the firmware alone decides where that is.
  address_map_.AddRegion({"the runtime services table", EfiRuntimeServicesData,
                          Address(physical_table_.get()), 1, Address(virtual_table_.get()), true,
                          std::nullopt});
  if (Options.ChipsetWindowIsRuntimeMmio) {
    address_map_.AddRegion({"the chipset window", EfiMemoryMappedIO, kChipsetMmioPhysicalBase,
                            kChipsetWindowPages, Options.ChipsetWindowVirtualBase, false,
                            std::nullopt});
  }

  // A null handle makes Install create one and store it in image_handle_.
  protocols_.Install(&image_handle_, &EFI_LOADED_IMAGE_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                     &loaded_image_);
}

Firmware::~Firmware() {
  Active = nullptr;
}

Firmware& Firmware::Current() {
  if (Active == nullptr) {
    throw std::logic_error("a firmware service was called with no simulated firmware running");
  }
  return *Active;
}

void Firmware::KeepRuntimeTable(const EFI_GUID& Protocol) {
  // Copies the whole table by value, so slots written later do not change the record.
  installations_.push_back({Protocol, *system_.RuntimeServices});
}

StatusCodeProtocol& Firmware::InstallStatusCodeProtocol() {
  status_code_ = std::make_unique<StatusCodeProtocol>();
  // Null asks Install for a fresh handle. The handle itself is not kept; the protocol is found by
  // its GUID.
  EFI_HANDLE Handle = nullptr;
  protocols_.Install(&Handle, &EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                     status_code_->Interface());
  return *status_code_;
}

SmmBase2Protocol& Firmware::InstallSmmBase2Protocol(BOOLEAN InSmram) {
  smm_base2_ = std::make_unique<SmmBase2Protocol>(InSmram);
  EFI_HANDLE Handle = nullptr;
  protocols_.Install(&Handle, &EFI_SMM_BASE2_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                     smm_base2_->Interface());
  return *smm_base2_;
}

void Firmware::ExitBootServices() {
  if (phase_ != FirmwarePhase::BootTime) {
    throw FirmwareMisuse("ExitBootServices called when boot services have already ended");
  }
  // Logged before the group is signalled, so this record precedes those of the calls the
  // notifications make.
  log_.Start({"ExitBootServices",
              {},
              EFI_EVENT_GROUP_EXIT_BOOT_SERVICES,
              {},
              priority_.Current(),
              phase_,
              EFI_SUCCESS});
  // Signalling and dispatching come before the phase changes. RequireBootServices throws as soon
  // as the phase is no longer BootTime, so the other order would make a notification's boot
  // service calls fail.
  events_.SignalGroup(EFI_EVENT_GROUP_EXIT_BOOT_SERVICES);
  priority_.DispatchDownTo(priority_.Current());
  phase_ = FirmwarePhase::AfterExitBootServices;
  variable_access_.SetAtRuntime(true);
  // The system table keeps only what survives into runtime.
  system_.BootServices = nullptr;
  // Clearing BootServices changed bytes the checksum covers, so it is computed again.
  UpdateTableCrc32(system_.Hdr);
}

EFI_STATUS Firmware::SetVirtualAddressMap() {
  // A named local keeps the descriptors alive while the span overload works on them.
  std::vector<EFI_MEMORY_DESCRIPTOR> Map = address_map_.PlannedMap();
  return SetVirtualAddressMap(Map);
}

EFI_STATUS Firmware::SetVirtualAddressMap(std::span<EFI_MEMORY_DESCRIPTOR> Map) {
  // The map size is in bytes, not entries: three descriptors pass three times
  // sizeof(EFI_MEMORY_DESCRIPTOR).
  return system_.RuntimeServices->SetVirtualAddressMap(
      Map.size_bytes(), sizeof(EFI_MEMORY_DESCRIPTOR), EFI_MEMORY_DESCRIPTOR_VERSION, Map.data());
}

} // namespace sim
