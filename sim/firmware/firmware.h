// SPDX-License-Identifier: BSD-2-Clause-Patent
// The simulated UEFI firmware: real system, boot-services and runtime-services tables filled
// with host functions of the firmware's calling convention, so the driver calls it as it would
// call real firmware. One Firmware is current at a time; it registers itself on construction
// and the table functions reach it through Firmware::Current().
//
//   sim::Firmware Fw;
//   DriverEntryPoint(Fw.ImageHandle(), Fw.SystemTable());
//   Fw.ExitBootServices();
//   EXPECT_EQ(Fw.SetVirtualAddressMap(), EFI_SUCCESS);
//   EXPECT_EQ(Fw.Log().Count("SignalEvent", sim::FirmwarePhase::AfterExitBootServices), 0u);
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "board/board_settings.h"
#include "platform/registers/chipset_window.h"
#include "platform/uefi/uefi_system_table.h"
#include "sim/firmware/call_log.h"
#include "sim/firmware/events.h"
#include "sim/firmware/fault_injection.h"
#include "sim/firmware/firmware_misuse.h"
#include "sim/firmware/guid.h"
#include "sim/firmware/protocol_database.h"
#include "sim/firmware/smm_base2.h"
#include "sim/firmware/status_code_protocol_model.h"
#include "sim/firmware/tpl.h"
#include "sim/firmware/variable_services.h"
#include "sim/firmware/variable_store.h"
#include "sim/firmware/virtual_address_map.h"

namespace sim {

// The chipset's register window as the platform's memory map may describe it.
inline constexpr EFI_PHYSICAL_ADDRESS kChipsetMmioPhysicalBase = BOARD_CHIPSET_MMIO_BASE;
inline constexpr UINT64 kChipsetWindowPages = 1;

// What the runtime services table held when a protocol was installed through the boot
// services, once the firmware had done its part for the installation: for the two protocols
// that announce runtime-table slots, the table's checksum recomputed.
struct RuntimeTableAtInstallation {
  EFI_GUID Protocol;
  EFI_RUNTIME_SERVICES Table;
};

struct FirmwareOptions {
  // Whether the memory map describes the chipset window as runtime memory-mapped I/O, which
  // is what lets ConvertPointer convert an address in it.
  bool ChipsetWindowIsRuntimeMmio = true;
  EFI_VIRTUAL_ADDRESS ChipsetWindowVirtualBase = 0xFFFF800000000000ull + BOARD_CHIPSET_MMIO_BASE;
};

class Firmware {
public:
  explicit Firmware(const FirmwareOptions& Options = {});
  ~Firmware();
  Firmware(const Firmware&) = delete;
  Firmware& operator=(const Firmware&) = delete;

  // The firmware the table functions serve; throws std::logic_error when there is none.
  static Firmware& Current();

  // Puts the firmware back to its state when constructed with Options, in place: no event,
  // handle, variable, fault, hook or logged call is left, the tables are filled anew, and the
  // storage is kept for the next run. It stays the current firmware.
  void PowerOn(const FirmwareOptions& Options);

  EFI_SYSTEM_TABLE* SystemTable() { return &system_; }
  // The driver's image handle, carrying the Loaded Image protocol.
  EFI_HANDLE ImageHandle() const { return image_handle_; }

  // The operating system loader's side. ExitBootServices signals the ExitBootServices group
  // (each notification at its TPL) and ends boot services; SetVirtualAddressMap calls the
  // service through the runtime table, as a loader does, with the planned map or a given one.
  void ExitBootServices();
  EFI_STATUS SetVirtualAddressMap();
  EFI_STATUS SetVirtualAddressMap(std::span<EFI_MEMORY_DESCRIPTOR> Map);
  FirmwarePhase Phase() const { return phase_; }
  bool SwitchingToVirtual() const { return switching_; }

  // The runtime table before the switch (unusable after it) and the one the switch moves to.
  EFI_RUNTIME_SERVICES* PhysicalRuntimeServices() { return &physical_table_->Table; }
  EFI_RUNTIME_SERVICES* VirtualRuntimeServices() { return &virtual_table_->Table; }

  // Optional protocols, each installed on a new handle when a test asks for it.
  StatusCodeProtocol& InstallStatusCodeProtocol();
  SmmBase2Protocol& InstallSmmBase2Protocol(BOOLEAN InSmram);
  StatusCodeProtocol* StatusCodes() { return status_code_.get(); }
  SmmBase2Protocol* SmmBase2() { return smm_base2_.get(); }

  TaskPriority& Priority() { return priority_; }
  EventTable& Events() { return events_; }
  ProtocolDatabase& Protocols() { return protocols_; }
  VariableStore& Variables() { return variables_; }
  VariableServices& VariableAccess() { return variable_access_; }
  VirtualAddressMap& AddressMap() { return address_map_; }
  FaultInjection& Faults() { return faults_; }
  CallLog& Log() { return log_; }

  // Each protocol installation through the boot services, in order, with the runtime table as
  // it stood then; KeepRuntimeTable adds one.
  const std::vector<RuntimeTableAtInstallation>& RuntimeTableAtInstallations() const {
    return installations_;
  }
  void KeepRuntimeTable(const EFI_GUID& Protocol);

private:
  // The SetVirtualAddressMap runtime service as FillRuntimeServices puts it in both tables. On
  // the current firmware it applies the map, calls the virtual-address-change notifications
  // and moves the runtime table to its virtual copy, retiring the physical one
  // (virtual_switch.cpp).
  static EFI_STATUS EFIAPI SetVirtualAddressMapService(UINTN MemoryMapSize, UINTN DescriptorSize,
                                                       UINT32 DescriptorVersion,
                                                       const EFI_MEMORY_DESCRIPTOR* VirtualMap);
  friend void FillRuntimeServices(EFI_RUNTIME_SERVICES& Table);
  EFI_STATUS SwitchToVirtual(UINTN MemoryMapSize, UINTN DescriptorSize, UINT32 DescriptorVersion,
                             const EFI_MEMORY_DESCRIPTOR* VirtualMap);

  // A page of its own, so that the table is a runtime region of the memory map by itself.
  struct alignas(EFI_PAGE_SIZE) RuntimeTablePage {
    EFI_RUNTIME_SERVICES Table;
  };

  EventTable events_;
  TaskPriority priority_{events_};
  ProtocolDatabase protocols_;
  VariableStore variables_;
  VariableServices variable_access_{variables_};
  VirtualAddressMap address_map_;
  FaultInjection faults_;
  CallLog log_;
  std::vector<RuntimeTableAtInstallation> installations_;
  FirmwarePhase phase_ = FirmwarePhase::BootTime;
  bool switching_ = false;

  EFI_SYSTEM_TABLE system_{};
  EFI_BOOT_SERVICES boot_{};
  std::unique_ptr<RuntimeTablePage> physical_table_;
  std::unique_ptr<RuntimeTablePage> virtual_table_;
  CHAR16 vendor_[19] = u"Simulated firmware";
  UINT64 loaded_image_ = 0; // stands in for the image's EFI_LOADED_IMAGE_PROTOCOL
  EFI_HANDLE image_handle_ = nullptr;
  std::unique_ptr<StatusCodeProtocol> status_code_;
  std::unique_ptr<SmmBase2Protocol> smm_base2_;
};

} // namespace sim
