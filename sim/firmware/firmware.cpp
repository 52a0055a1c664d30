#include "sim/firmware/firmware.h"

#include "platform/uefi/event_groups.h"
#include "platform/uefi/loaded_image_protocol.h"
#include "sim/firmware/boot_services.h"
#include "sim/firmware/crc32.h"
#include "sim/firmware/runtime_services.h"

namespace sim {
namespace {

Firmware* Active = nullptr;

} // namespace

Firmware::Firmware(const FirmwareOptions& Options)
    : PhysicalTable_(std::make_unique<RuntimeTablePage>()),
      VirtualTable_(std::make_unique<RuntimeTablePage>()) {
  if (Active != nullptr) {
    throw std::logic_error("a simulated firmware is already running");
  }
  Active = this;
  PowerOn(Options);
}

void Firmware::PowerOn(const FirmwareOptions& Options) {
  Events_.Clear();
  Priority_.Set(TPL_APPLICATION);
  Protocols_.Clear();
  Variables_.Clear();
  VariableAccess_.SetAtRuntime(false);
  AddressMap_.Clear();
  Faults_.Clear();
  Log_.Clear();
  Log_.SetObserver({});
  Phase_ = FirmwarePhase::BootTime;
  Switching_ = false;
  StatusCode_.reset();
  SmmBase2_.reset();
  LoadedImage_ = 0;
  ImageHandle_ = nullptr;

  System_ = {};
  Boot_ = {};
  PhysicalTable_->Table = {};
  VirtualTable_->Table = {};
  FillBootServices(Boot_);
  FillRuntimeServices(PhysicalTable_->Table);
  FillRuntimeServices(VirtualTable_->Table);

  System_.Hdr.Signature = EFI_SYSTEM_TABLE_SIGNATURE;
  System_.Hdr.Revision = (2 << 16) | 70;
  System_.Hdr.HeaderSize = sizeof System_;
  System_.FirmwareVendor = Vendor_;
  System_.FirmwareRevision = 0x00010000;
  System_.RuntimeServices = &PhysicalTable_->Table;
  System_.BootServices = &Boot_;
  UpdateTableCrc32(System_.Hdr);

  // The runtime table moves to its virtual copy; the firmware alone decides where that is.
  AddressMap_.AddRegion({"the runtime services table", EfiRuntimeServicesData,
                         Address(PhysicalTable_.get()), 1, Address(VirtualTable_.get()), true,
                         std::nullopt});
  if (Options.ChipsetWindowIsRuntimeMmio) {
    AddressMap_.AddRegion({"the chipset window", EfiMemoryMappedIO, CHIPSET_WINDOW_PHYSICAL_BASE,
                           CHIPSET_WINDOW_PAGES, Options.ChipsetWindowVirtualBase, false,
                           std::nullopt});
  }

  Protocols_.Install(&ImageHandle_, &EFI_LOADED_IMAGE_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                     &LoadedImage_);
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

StatusCodeProtocol& Firmware::InstallStatusCodeProtocol() {
  StatusCode_ = std::make_unique<StatusCodeProtocol>();
  EFI_HANDLE Handle = nullptr;
  Protocols_.Install(&Handle, &EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                     StatusCode_->Interface());
  return *StatusCode_;
}

SmmBase2Protocol& Firmware::InstallSmmBase2Protocol(BOOLEAN InSmram) {
  SmmBase2_ = std::make_unique<SmmBase2Protocol>(InSmram);
  EFI_HANDLE Handle = nullptr;
  Protocols_.Install(&Handle, &EFI_SMM_BASE2_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                     SmmBase2_->Interface());
  return *SmmBase2_;
}

void Firmware::ExitBootServices() {
  if (Phase_ != FirmwarePhase::BootTime) {
    throw FirmwareMisuse("ExitBootServices called when boot services have already ended");
  }
  Log_.Start({"ExitBootServices",
              {},
              EFI_EVENT_GROUP_EXIT_BOOT_SERVICES,
              {},
              Priority_.Current(),
              Phase_,
              EFI_SUCCESS});
  Events_.SignalGroup(EFI_EVENT_GROUP_EXIT_BOOT_SERVICES);
  Priority_.DispatchDownTo(Priority_.Current());
  Phase_ = FirmwarePhase::AfterExitBootServices;
  VariableAccess_.SetAtRuntime(true);
  // The system table keeps only what survives into runtime.
  System_.BootServices = nullptr;
  UpdateTableCrc32(System_.Hdr);
}

EFI_STATUS Firmware::SetVirtualAddressMap() {
  std::vector<EFI_MEMORY_DESCRIPTOR> Map = AddressMap_.PlannedMap();
  return SetVirtualAddressMap(Map);
}

EFI_STATUS Firmware::SetVirtualAddressMap(std::span<EFI_MEMORY_DESCRIPTOR> Map) {
  return System_.RuntimeServices->SetVirtualAddressMap(
      Map.size_bytes(), sizeof(EFI_MEMORY_DESCRIPTOR), EFI_MEMORY_DESCRIPTOR_VERSION, Map.data());
}

} // namespace sim
