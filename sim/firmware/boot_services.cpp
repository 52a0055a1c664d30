// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/boot_services.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/uefi/event_groups.h"
#include "platform/uefi/real_time_clock_arch_protocol.h"
#include "platform/uefi/reset_arch_protocol.h"
#include "sim/firmware/crc32.h"
#include "sim/firmware/firmware.h"
#include "sim/firmware/misuse_stub.h"
#include "sim/firmware/service_call.h"

namespace sim {
namespace {

// Services may be passed a null GUID; the default subject lets the fault injector be asked without
// dereferencing it.
FaultSubject SubjectOf(const EFI_GUID* Guid) {
  return Guid != nullptr ? FaultSubject(*Guid) : FaultSubject();
}

// CreateEvent has no group parameter, so the two signal types that stand for a predefined group
// are mapped to its GUID here. The other types give null. The result only labels the call and
// selects faults; Events().Create is still given the type and a null group.
const EFI_GUID* GroupOfType(UINT32 Type) {
  if (Type == EVT_SIGNAL_EXIT_BOOT_SERVICES) {
    return &EFI_EVENT_GROUP_EXIT_BOOT_SERVICES;
  }
  if (Type == EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE) {
    return &EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE;
  }
  return nullptr;
}

EFI_TPL EFIAPI RaiseTPL(EFI_TPL NewTpl) {
  ServiceCall Call("RaiseTPL", {NewTpl});
  Call.RequireBootServices();
  return Call.Return(Call.Fw().Priority().Raise(NewTpl));
}

void EFIAPI RestoreTPL(EFI_TPL OldTpl) {
  ServiceCall Call("RestoreTPL", {OldTpl});
  Call.RequireBootServices();
  // There is no status to hand back, so this handler ends without Call.Return and has no fault to
  // inject.
  Call.Fw().Priority().Restore(OldTpl);
}

EFI_STATUS EFIAPI CreateEvent(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                              void* NotifyContext, EFI_EVENT* Event) {
  const EFI_GUID* Group = GroupOfType(Type);
  ServiceCall Call(
      "CreateEvent",
      {Type, NotifyTpl, Address(NotifyFunction), Address(NotifyContext), Address(Event)}, Group);
  Call.RequireBootServices();
  Firmware& Fw = Call.Fw();
  // The fault is asked for before anything is created, so an injected failure leaves no event
  // behind and does not write the caller's handle.
  if (auto Fault = Fw.Faults().Injected(FirmwareService::CreateEvent, SubjectOf(Group))) {
    return Call.Return(*Fault);
  }
  return Call.Return(
      Fw.Events().Create(Type, NotifyTpl, NotifyFunction, NotifyContext, nullptr, Event));
}

EFI_STATUS EFIAPI CreateEventEx(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                                const void* NotifyContext, const EFI_GUID* EventGroup,
                                EFI_EVENT* Event) {
  ServiceCall Call("CreateEventEx",
                   {Type, NotifyTpl, Address(NotifyFunction), Address(NotifyContext),
                    Address(EventGroup), Address(Event)},
                   EventGroup);
  Call.RequireBootServices();
  Firmware& Fw = Call.Fw();
  if (auto Fault = Fw.Faults().Injected(FirmwareService::CreateEventEx, SubjectOf(EventGroup))) {
    return Call.Return(*Fault);
  }
  // Both creation services share one Create, which takes the context as CreateEvent does, without
  // const; the cast only bridges the two signatures.
  return Call.Return(Fw.Events().Create(Type, NotifyTpl, NotifyFunction,
                                        const_cast<void*>(NotifyContext), EventGroup, Event));
}

// The pointer refers to the GUID stored inside the event, so it is usable only as long as the
// event is. An unknown handle and an event without a group both give null.
const EFI_GUID* GroupOf(const Event* E) {
  return E != nullptr && E->Group ? &*E->Group : nullptr;
}

// A closed event is gone; passing its handle back is a use after free.
void RequireOpen(const char* Service, const Event* E) {
  // Null passes, so a handle that was never an event gets EFI_INVALID_PARAMETER from the caller,
  // while a closed one throws.
  if (E != nullptr && E->Closed) {
    throw FirmwareMisuse(std::string(Service) + " on an event that was closed");
  }
}

EFI_STATUS EFIAPI SignalEvent(EFI_EVENT Handle) {
  // The lookup comes before the ServiceCall because the call is labelled with the event's group.
  Event* Signalled = Firmware::Current().Events().Find(Handle);
  ServiceCall Call("SignalEvent", {Address(Handle)}, GroupOf(Signalled));
  Call.RequireBootServices();
  RequireOpen("SignalEvent", Signalled);
  Firmware& Fw = Call.Fw();
  if (Signalled == nullptr) {
    return Call.Return(EFI_INVALID_PARAMETER);
  }
  if (auto Fault =
          Fw.Faults().Injected(FirmwareService::SignalEvent, SubjectOf(GroupOf(Signalled)))) {
    return Call.Return(*Fault);
  }
  Fw.Events().Signal(*Signalled);
  // The result is given to the call before the dispatch, since the notifications may call services
  // themselves; the status is then returned separately once they have run.
  Call.Return(EFI_SUCCESS);
  // Notifications above the caller's TPL run before SignalEvent returns.
  Fw.Priority().DispatchDownTo(Fw.Priority().Current());
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI CloseEvent(EFI_EVENT Handle) {
  Event* Closing = Firmware::Current().Events().Find(Handle);
  ServiceCall Call("CloseEvent", {Address(Handle)}, GroupOf(Closing));
  Call.RequireBootServices();
  RequireOpen("CloseEvent", Closing);
  // From here on the event is known not to be closed, but it may still be null.
  Firmware& Fw = Call.Fw();
  if (Closing == nullptr) {
    return Call.Return(EFI_INVALID_PARAMETER);
  }
  if (auto Fault = Fw.Faults().Injected(FirmwareService::CloseEvent, SubjectOf(GroupOf(Closing)))) {
    return Call.Return(*Fault);
  }
  Fw.Events().Close(*Closing);
  return Call.Return(EFI_SUCCESS);
}

EFI_STATUS EFIAPI InstallProtocolInterface(EFI_HANDLE* Handle, const EFI_GUID* Protocol,
                                           EFI_INTERFACE_TYPE InterfaceType, void* Interface) {
  ServiceCall Call("InstallProtocolInterface",
                   {Address(Handle), Address(Protocol), InterfaceType, Address(Interface)},
                   Protocol);
  Call.RequireBootServices();
  Firmware& Fw = Call.Fw();
  if (auto Fault =
          Fw.Faults().Injected(FirmwareService::InstallProtocolInterface, SubjectOf(Protocol))) {
    return Call.Return(*Fault);
  }
  EFI_STATUS Status = Fw.Protocols().Install(Handle, Protocol, InterfaceType, Interface);
  // Only a successful install has a follow-up, and only then is Protocol known to be non-null and
  // fit to dereference.
  if (!EFI_ERROR(Status)) {
    AfterProtocolInstalled(*Protocol);
  }
  return Call.Return(Status);
}

EFI_STATUS EFIAPI UninstallProtocolInterface(EFI_HANDLE Handle, const EFI_GUID* Protocol,
                                             void* Interface) {
  ServiceCall Call("UninstallProtocolInterface",
                   {Address(Handle), Address(Protocol), Address(Interface)}, Protocol);
  Call.RequireBootServices();
  // This check has to precede the fault lookup: both that lookup and Uninstall use the GUID by
  // value or reference, not through a pointer that may be null.
  if (Protocol == nullptr) {
    return Call.Return(EFI_INVALID_PARAMETER);
  }
  if (auto Fault =
          Call.Fw().Faults().Injected(FirmwareService::UninstallProtocolInterface, *Protocol)) {
    return Call.Return(*Fault);
  }
  return Call.Return(Call.Fw().Protocols().Uninstall(Handle, *Protocol, Interface));
}

using ProtocolPairs = std::vector<std::pair<const EFI_GUID*, void*>>;

// Works in three passes: faults for all pairs, then the installs, then the follow-ups. If the
// third of three pairs fails (I = 2), pairs 0 and 1 are uninstalled, the caller's handle value is
// put back and the third pair's status is returned.
EFI_STATUS InstallPairs(Firmware& Fw, EFI_HANDLE* Handle, const ProtocolPairs& Pairs) {
  if (Handle == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  // Asking for every pair before the first install means that an injected fault needs no rollback.
  for (const auto& [Protocol, Interface] : Pairs) {
    if (auto Fault =
            Fw.Faults().Injected(FirmwareService::InstallMultipleProtocolInterfaces, *Protocol)) {
      return *Fault;
    }
  }
  // All or nothing: a pair that fails takes back the ones installed before it.
  const EFI_HANDLE Original = *Handle;
  for (size_t I = 0; I < Pairs.size(); ++I) {
    EFI_STATUS Status =
        Fw.Protocols().Install(Handle, Pairs[I].first, EFI_NATIVE_INTERFACE, Pairs[I].second);
    if (EFI_ERROR(Status)) {
      // *Handle may by now be a handle created by the first install, so the removals need it and
      // the original value is restored only after them.
      for (size_t J = 0; J < I; ++J) {
        Fw.Protocols().Uninstall(*Handle, *Pairs[J].first, Pairs[J].second);
      }
      *Handle = Original;
      return Status;
    }
  }
  // Waits until all pairs are in, so a rollback has no follow-up effects to undo.
  for (const auto& Pair : Pairs) {
    AfterProtocolInstalled(*Pair.first);
  }
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI InstallMultipleProtocolInterfaces(EFI_HANDLE* Handle, ...) {
  ProtocolPairs Pairs;
  // EFIAPI functions use the Microsoft calling convention, so the variable arguments need the
  // matching list type; the host's ordinary va_list could look for them in the wrong places.
  __builtin_ms_va_list Arguments;
  __builtin_ms_va_start(Arguments, Handle);
  // A null GUID ends the list and has no interface after it. The arguments A, X, B, Y, null give
  // the pairs (A, X) and (B, Y); a null interface does not end the list.
  while (const EFI_GUID* Protocol = __builtin_va_arg(Arguments, const EFI_GUID*)) {
    Pairs.emplace_back(Protocol, __builtin_va_arg(Arguments, void*));
  }
  __builtin_ms_va_end(Arguments);

  // The list is read first because the call is labelled with a GUID, that of the first pair. An
  // empty list gives no label and, with a valid Handle, succeeds without installing anything.
  ServiceCall Call("InstallMultipleProtocolInterfaces", {Address(Handle)},
                   Pairs.empty() ? nullptr : Pairs.front().first);
  Call.RequireBootServices();
  return Call.Return(InstallPairs(Call.Fw(), Handle, Pairs));
}

EFI_STATUS EFIAPI LocateProtocol(const EFI_GUID* Protocol, void* Registration, void** Interface) {
  ServiceCall Call("LocateProtocol", {Address(Protocol), Address(Registration), Address(Interface)},
                   Protocol);
  Call.RequireBootServices();
  if (Registration != nullptr) {
    throw FirmwareMisuse("LocateProtocol with a Registration key, which only "
                         "RegisterProtocolNotify hands out and the driver never calls");
  }
  Firmware& Fw = Call.Fw();
  if (auto Fault = Fw.Faults().Injected(FirmwareService::LocateProtocol, SubjectOf(Protocol))) {
    // Clears the output so that a caller cannot mistake an old pointer for the result of the
    // failed lookup.
    if (Interface != nullptr) {
      *Interface = nullptr;
    }
    return Call.Return(*Fault);
  }
  return Call.Return(Fw.Protocols().Locate(Protocol, Interface));
}

EFI_STATUS EFIAPI HandleProtocol(EFI_HANDLE Handle, const EFI_GUID* Protocol, void** Interface) {
  ServiceCall Call("HandleProtocol", {Address(Handle), Address(Protocol), Address(Interface)},
                   Protocol);
  Call.RequireBootServices();
  Firmware& Fw = Call.Fw();
  // Unlike LocateProtocol, an injected fault here leaves *Interface as the caller had it.
  if (auto Fault = Fw.Faults().Injected(FirmwareService::HandleProtocol, SubjectOf(Protocol))) {
    return Call.Return(*Fault);
  }
  return Call.Return(Fw.Protocols().Query(Handle, Protocol, Interface));
}

EFI_STATUS EFIAPI CalculateCrc32(const void* Data, UINTN DataSize, UINT32* Crc) {
  ServiceCall Call("CalculateCrc32", {Address(Data), DataSize, Address(Crc)});
  Call.RequireBootServices();
  // Bad arguments are rejected before the fault lookup, so they give EFI_INVALID_PARAMETER even
  // when a fault is set up for this service.
  if (Data == nullptr || DataSize == 0 || Crc == nullptr) {
    return Call.Return(EFI_INVALID_PARAMETER);
  }
  if (auto Fault = Call.Fw().Faults().Injected(FirmwareService::CalculateCrc32, {})) {
    return Call.Return(*Fault);
  }
  *Crc = Crc32(Data, DataSize);
  return Call.Return(EFI_SUCCESS);
}

} // namespace

void AfterProtocolInstalled(const EFI_GUID& Protocol) {
  Firmware& Fw = Firmware::Current();
  // These two protocols announce that a driver has put its reset or clock functions into the
  // runtime services table. That changes bytes covered by the header's checksum, which must be
  // computed again.
  if (SameGuid(Protocol, EFI_RESET_ARCH_PROTOCOL_GUID) ||
      SameGuid(Protocol, EFI_REAL_TIME_CLOCK_ARCH_PROTOCOL_GUID)) {
    UpdateTableCrc32(Fw.SystemTable()->RuntimeServices->Hdr);
  }
  // Runs for every protocol, after any checksum update.
  Fw.KeepRuntimeTable(Protocol);
}

void FillBootServices(EFI_BOOT_SERVICES& Table) {
  // Starts from zero so that reserved fields and the checksum hold no leftovers.
  Table = {};
  Table.Hdr.Signature = EFI_BOOT_SERVICES_SIGNATURE;
  // The major revision is in the upper 16 bits and the minor, in tenths and hundredths, in the
  // lower: 0x00020046, which is UEFI 2.7.
  Table.Hdr.Revision = (2 << 16) | 70;
  // The size spans the whole table, not just the header, so the checksum covers the service
  // pointers too.
  Table.Hdr.HeaderSize = sizeof Table;

  Table.RaiseTPL = RaiseTPL;
  Table.RestoreTPL = RestoreTPL;
  Table.CreateEvent = CreateEvent;
  Table.SignalEvent = SignalEvent;
  Table.CloseEvent = CloseEvent;
  Table.InstallProtocolInterface = InstallProtocolInterface;
  Table.UninstallProtocolInterface = UninstallProtocolInterface;
  Table.HandleProtocol = HandleProtocol;
  Table.LocateProtocol = LocateProtocol;
  Table.InstallMultipleProtocolInterfaces = InstallMultipleProtocolInterfaces;
  Table.CalculateCrc32 = CalculateCrc32;
  Table.CreateEventEx = CreateEventEx;

  // A slot left at zero would turn a stray call into a jump through a null pointer; a stub stands
  // in for each service the driver is not expected to call. A service the driver starts to use
  // needs a handler above in place of its stub.
  SIM_MISUSE_SLOT(Table, AllocatePages, Unexpected);
  SIM_MISUSE_SLOT(Table, FreePages, Unexpected);
  SIM_MISUSE_SLOT(Table, GetMemoryMap, Unexpected);
  SIM_MISUSE_SLOT(Table, AllocatePool, Unexpected);
  SIM_MISUSE_SLOT(Table, FreePool, Unexpected);
  SIM_MISUSE_SLOT(Table, SetTimer, Unexpected);
  SIM_MISUSE_SLOT(Table, WaitForEvent, Unexpected);
  SIM_MISUSE_SLOT(Table, CheckEvent, Unexpected);
  SIM_MISUSE_SLOT(Table, ReinstallProtocolInterface, Unexpected);
  SIM_MISUSE_SLOT(Table, RegisterProtocolNotify, Unexpected);
  SIM_MISUSE_SLOT(Table, LocateHandle, Unexpected);
  SIM_MISUSE_SLOT(Table, LocateDevicePath, Unexpected);
  SIM_MISUSE_SLOT(Table, InstallConfigurationTable, Unexpected);
  SIM_MISUSE_SLOT(Table, LoadImage, Unexpected);
  SIM_MISUSE_SLOT(Table, StartImage, Unexpected);
  SIM_MISUSE_SLOT(Table, Exit, Unexpected);
  SIM_MISUSE_SLOT(Table, UnloadImage, Unexpected);
  SIM_MISUSE_SLOT(Table, ExitBootServices, Unexpected);
  SIM_MISUSE_SLOT(Table, GetNextMonotonicCount, Unexpected);
  SIM_MISUSE_SLOT(Table, Stall, Unexpected);
  SIM_MISUSE_SLOT(Table, SetWatchdogTimer, Unexpected);
  SIM_MISUSE_SLOT(Table, ConnectController, Unexpected);
  SIM_MISUSE_SLOT(Table, DisconnectController, Unexpected);
  SIM_MISUSE_SLOT(Table, OpenProtocol, Unexpected);
  SIM_MISUSE_SLOT(Table, CloseProtocol, Unexpected);
  SIM_MISUSE_SLOT(Table, OpenProtocolInformation, Unexpected);
  SIM_MISUSE_SLOT(Table, ProtocolsPerHandle, Unexpected);
  SIM_MISUSE_SLOT(Table, LocateHandleBuffer, Unexpected);
  SIM_MISUSE_SLOT(Table, UninstallMultipleProtocolInterfaces, Unexpected);
  SIM_MISUSE_SLOT(Table, CopyMem, Unexpected);
  SIM_MISUSE_SLOT(Table, SetMem, Unexpected);

  // Has to come last: a slot assigned after this would leave the checksum stale.
  UpdateTableCrc32(Table.Hdr);
}

} // namespace sim
