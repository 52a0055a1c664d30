// SPDX-License-Identifier: BSD-2-Clause-Patent
// The chipset window in the UEFI memory map, as the test platform declares it: the page at the
// board's window base described as runtime memory-mapped I/O, so that the driver's conversion
// of its window pointer at SetVirtualAddressMap has a region to convert into.
#include "board/board_settings.h"
#include "platform/registers/chipset_window.h"
#include "tests/firmware/conformance/cases.h"
#include "tests/firmware/conformance/report.h"
#include "tests/firmware/uefi_app/console.h"
#include "tests/firmware/uefi_app/firmware.h"

namespace {

struct MemoryMap {
  UINT8* Buffer = nullptr;
  UINTN Size = 0;
  UINTN DescriptorSize = 0;

  MemoryMap() {
    UINTN Key = 0;
    UINT32 Version = 0;
    BootServices->GetMemoryMap(&Size, nullptr, &Key, &DescriptorSize, &Version);
    Size += 8 * DescriptorSize; // the pool allocation below may add entries
    if (EFI_ERROR(BootServices->AllocatePool(EfiBootServicesData, Size,
                                             reinterpret_cast<void**>(&Buffer))) ||
        EFI_ERROR(BootServices->GetMemoryMap(&Size,
                                             reinterpret_cast<EFI_MEMORY_DESCRIPTOR*>(Buffer), &Key,
                                             &DescriptorSize, &Version))) {
      Size = 0;
    }
  }
  ~MemoryMap() {
    if (Buffer != nullptr) {
      BootServices->FreePool(Buffer);
    }
  }

  const EFI_MEMORY_DESCRIPTOR* Holding(UINT64 Address) const {
    for (UINTN Index = 0; DescriptorSize != 0 && (Index + 1) * DescriptorSize <= Size; ++Index) {
      const EFI_MEMORY_DESCRIPTOR* Entry = MemoryDescriptorAt(Buffer, DescriptorSize, Index);
      if (Address >= Entry->PhysicalStart &&
          Address - Entry->PhysicalStart < Entry->NumberOfPages * EFI_PAGE_SIZE) {
        return Entry;
      }
    }
    return nullptr;
  }
};

} // namespace

void RunWindowCases() {
  MemoryMap Map;
  const EFI_MEMORY_DESCRIPTOR* Window =
      Map.Holding(BOARD_CHIPSET_MMIO_BASE + WINDOW_PM_TIMER.Offset);
  if (!Check("window.in_memory_map", Window != nullptr)) {
    return;
  }
  Line Out;
  Out.Text("  window entry: type ").Decimal(Window->Type).Text(", ").Hex(Window->PhysicalStart);
  Out.Text(", ").Decimal(static_cast<INT64>(Window->NumberOfPages)).Text(" pages, attributes ");
  Out.Hex(Window->Attribute).Print();
  CheckValue("window.memory_mapped_io", Window->Type, EfiMemoryMappedIO);
  CheckValue("window.runtime_uncached", Window->Attribute & (EFI_MEMORY_RUNTIME | EFI_MEMORY_UC),
             EFI_MEMORY_RUNTIME | EFI_MEMORY_UC);
}
