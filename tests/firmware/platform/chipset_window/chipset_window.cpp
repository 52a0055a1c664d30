// SPDX-License-Identifier: BSD-2-Clause-Patent
// ChipsetWindow.efi: the test platform's part of the chipset in QEMU. The machine's
// shared-memory PCI device (whose memory the host's pm-timer-counter keeps counting) is moved
// to the chipset window at the board's window base, and the window's page is declared to the
// firmware as runtime memory-mapped I/O, as a platform declares its chipset's window.
//
// A boot-service driver: loaded from the shell or as the first Driver#### option it acts in
// its entry, since PCI enumeration is over by then; dispatched earlier (from a firmware
// volume) it waits for the PCI bus driver to finish enumerating, which would otherwise give
// the device's BAR an address of its own choosing after the move.
#include "platform/registers/chipset_window.h"
#include "board/board_settings.h"
#include "platform/uefi/pci_enumeration_complete_protocol.h"
#include "platform/uefi/uefi_boot_services.h"
#include "tests/firmware/platform/chipset_window/bar_move.h"
#include "tests/firmware/platform/chipset_window/window_declaration.h"
#include "tests/firmware/uefi_app/console.h"
#include "tests/firmware/uefi_app/firmware.h"

namespace {

// QEMU's ivshmem-plain device: its BAR2 is the host file.
constexpr UINT16 SharedMemoryVendorId = 0x1AF4;
constexpr UINT16 SharedMemoryDeviceId = 0x1110;
constexpr UINT8 SharedMemoryBar = 2;

constexpr UINT64 WindowLength = EFI_PAGE_SIZE; // one page holds every register the driver uses
static_assert(WINDOW_PM_TIMER.Offset + sizeof(UINT32) <= WindowLength);

void* Registration;

Line& Say(Line& Out) {
  return Out.Text("chipset-window: ");
}

Line& Device(Line& Out, PciFunction At) {
  return Out.Text("PCI ").Hex(At.Bus).Text(":").Hex(At.Device).Text(".").Hex(At.Function);
}

EFI_STATUS ReportMove(PciFunction At, const BarMove& Move) {
  Line Out;
  Say(Out);
  Device(Out, At).Text(" BAR2 ");
  switch (Move.Outcome) {
  case BarMoveOutcome::Moved:
    return EFI_SUCCESS;
  case BarMoveOutcome::NotMemory:
    Out.Text("is an I/O BAR, not movable to the window").Print();
    return EFI_UNSUPPORTED;
  case BarMoveOutcome::WrongSize:
    Out.Text("spans ").Hex(Move.Size).Text(" bytes: not movable, the window needs a size from ");
    Out.Hex(WINDOW_PM_TIMER.Offset + sizeof(UINT32))
        .Text(" up to the alignment of ")
        .Hex(BOARD_CHIPSET_MMIO_BASE);
    Out.Print();
    return EFI_UNSUPPORTED;
  case BarMoveOutcome::DidNotTake:
    break;
  }
  Out.Text("reads ")
      .Hex(Move.Seen)
      .Text(" after ")
      .Hex(BOARD_CHIPSET_MMIO_BASE)
      .Text(" was written")
      .Print();
  return EFI_DEVICE_ERROR;
}

// Moves the device and declares the window; says in one line what it did or why it could not.
EFI_STATUS GiveWindow() {
  PciFunction At = {};
  if (!FindPciFunction(SharedMemoryVendorId, SharedMemoryDeviceId, At)) {
    Line Out;
    Say(Out).Text("no shared-memory PCI device 1AF4:1110 on this machine: nothing counts at ");
    Out.Hex(BOARD_CHIPSET_MMIO_BASE + WINDOW_PM_TIMER.Offset).Print();
    return EFI_NOT_FOUND;
  }
  BarMove Move = MoveMemoryBar(At, SharedMemoryBar, BOARD_CHIPSET_MMIO_BASE,
                               WINDOW_PM_TIMER.Offset + sizeof(UINT32));
  EFI_STATUS Status = ReportMove(At, Move);
  if (EFI_ERROR(Status)) {
    return Status;
  }
  WindowDeclaration Declared = DeclareRuntimeMmio(BOARD_CHIPSET_MMIO_BASE, WindowLength);
  Line Out;
  Say(Out);
  Device(Out, At)
      .Text(" BAR2 moved from ")
      .Hex(Move.From)
      .Text(" to ")
      .Hex(BOARD_CHIPSET_MMIO_BASE);
  if (EFI_ERROR(Declared.Status)) {
    Out.Text(", but the window is not declared: ").Text(Declared.Failed).Text(" returned ");
    Out.Hex(Declared.Status).Print();
    return Declared.Status;
  }
  Out.Text("; ")
      .Hex(BOARD_CHIPSET_MMIO_BASE)
      .Text("-")
      .Hex(BOARD_CHIPSET_MMIO_BASE + WindowLength - 1);
  Out.Text(" declared as runtime MMIO, uncached").Print();
  return EFI_SUCCESS;
}

bool EnumerationComplete(void* Key) {
  void* Interface = nullptr;
  return !EFI_ERROR(
      BootServices->LocateProtocol(&EFI_PCI_ENUMERATION_COMPLETE_GUID, Key, &Interface));
}

void EFIAPI OnPciEnumerationComplete(EFI_EVENT Event, void*) {
  if (!EnumerationComplete(Registration)) {
    return;
  }
  BootServices->CloseEvent(Event);
  GiveWindow();
}

EFI_STATUS WaitForEnumeration() {
  EFI_EVENT Event = nullptr;
  EFI_STATUS Status = BootServices->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK,
                                                OnPciEnumerationComplete, nullptr, &Event);
  if (!EFI_ERROR(Status)) {
    Status = BootServices->RegisterProtocolNotify(&EFI_PCI_ENUMERATION_COMPLETE_GUID, Event,
                                                  &Registration);
    // The entry fails and the image is unloaded: no event may be left to call into it.
    if (EFI_ERROR(Status)) {
      BootServices->CloseEvent(Event);
    }
  }
  Line Out;
  Say(Out);
  if (EFI_ERROR(Status)) {
    Out.Text("cannot wait for PCI enumeration: ").Hex(Status).Print();
    return Status;
  }
  Out.Text("waiting for PCI enumeration to move the device").Print();
  return EFI_SUCCESS;
}

} // namespace

extern "C" EFI_STATUS EFIAPI ChipsetWindowEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE* Table) {
  UseFirmware(ImageHandle, Table);
  UseConsole(Table);
  return EnumerationComplete(nullptr) ? GiveWindow() : WaitForEnumeration();
}
