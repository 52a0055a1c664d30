// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/runtime_services.h"

#include "sim/firmware/crc32.h"
#include "sim/firmware/firmware.h"
#include "sim/firmware/misuse_stub.h"
#include "sim/firmware/service_call.h"

namespace sim {
namespace {

// Supplies the runtime services and builds the table that points to them. Each service function
// here creates a ServiceCall, which logs the call and finds the current firmware, then asks
// Injected for an armed status, and otherwise hands its arguments to the address map or the
// variable services. Results pass through Call.Return so that the log receives them.
FaultSubject NameSubject(const CHAR16* Name) {
  // Constructing a std::u16string from null is undefined, hence the substitute. It serves fault
  // matching only; the variable services still receive the null pointer.
  return std::u16string(Name != nullptr ? Name : u"");
}

EFI_STATUS EFIAPI ConvertPointer(UINTN DebugDisposition, void** Pointer) {
  // Logs the address held in *Pointer on entry, before Convert runs, and 0 when there is no
  // pointer to read.
  ServiceCall Call("ConvertPointer", {DebugDisposition, Address(Pointer),
                                      Pointer != nullptr ? Address(*Pointer) : 0});
  Firmware& Fw = Call.Fw();
  // The firmware's conversion map exists only while SetVirtualAddressMap runs.
  if (!Fw.SwitchingToVirtual()) {
    // The ServiceCall above has already logged the call, so the misuse appears in the log although
    // Return is not reached.
    throw FirmwareMisuse("ConvertPointer called outside SetVirtualAddressMap");
  }
  // A null Pointer has no address to match, so such a call skips the faults and is not counted by
  // them, even by one armed with no subject.
  if (Pointer != nullptr) {
    if (auto Fault = Fw.Faults().Injected(FirmwareService::ConvertPointer, Address(*Pointer))) {
      return Call.Return(*Fault);
    }
  }
  return Call.Return(Fw.AddressMap().Convert(DebugDisposition, Pointer));
}

EFI_STATUS EFIAPI GetVariable(const CHAR16* VariableName, const EFI_GUID* VendorGuid,
                              UINT32* Attributes, UINTN* DataSize, void* Data) {
  // DataSize is both input and output, so its incoming value is logged beside its address before
  // Get can overwrite it.
  ServiceCall Call("GetVariable",
                   {Address(VariableName), Address(VendorGuid), Address(Attributes),
                    Address(DataSize), DataSize != nullptr ? *DataSize : 0, Address(Data)},
                   VendorGuid, VariableName);
  Firmware& Fw = Call.Fw();
  // A hit returns before any output is touched: an injected EFI_BUFFER_TOO_SMALL leaves *DataSize
  // at the caller's value.
  if (auto Fault = Fw.Faults().Injected(FirmwareService::GetVariable, NameSubject(VariableName))) {
    return Call.Return(*Fault);
  }
  return Call.Return(Fw.VariableAccess().Get(VariableName, VendorGuid, Attributes, DataSize, Data));
}

EFI_STATUS EFIAPI GetNextVariableName(UINTN* VariableNameSize, CHAR16* VariableName,
                                      EFI_GUID* VendorGuid) {
  ServiceCall Call("GetNextVariableName",
                   {Address(VariableNameSize), Address(VariableName), Address(VendorGuid)},
                   VendorGuid, VariableName);
  Firmware& Fw = Call.Fw();
  // The subject is the name passed in, from which the enumeration continues, not the name the call
  // would return.
  if (auto Fault =
          Fw.Faults().Injected(FirmwareService::GetNextVariableName, NameSubject(VariableName))) {
    return Call.Return(*Fault);
  }
  return Call.Return(Fw.VariableAccess().GetNextName(VariableNameSize, VariableName, VendorGuid));
}

EFI_STATUS EFIAPI SetVariable(const CHAR16* VariableName, const EFI_GUID* VendorGuid,
                              UINT32 Attributes, UINTN DataSize, const void* Data) {
  // Attributes and size are logged by value, but Data only by address; its contents are not in
  // this record.
  ServiceCall Call(
      "SetVariable",
      {Address(VariableName), Address(VendorGuid), Attributes, DataSize, Address(Data)}, VendorGuid,
      VariableName);
  Firmware& Fw = Call.Fw();
  // A hit skips Set, so the variable store is not changed by the call.
  if (auto Fault = Fw.Faults().Injected(FirmwareService::SetVariable, NameSubject(VariableName))) {
    return Call.Return(*Fault);
  }
  return Call.Return(Fw.VariableAccess().Set(VariableName, VendorGuid, Attributes, DataSize, Data));
}

} // namespace

void FillRuntimeServices(EFI_RUNTIME_SERVICES& Table) {
  Table = {};
  Table.Hdr.Signature = EFI_RUNTIME_SERVICES_SIGNATURE;
  Table.Hdr.Revision = (2 << 16) | 70;
  // Covers the whole table, so the checksum takes in the service slots as well as the header.
  Table.Hdr.HeaderSize = sizeof Table;

  // The driver is expected to write these five slots. Until then a call is logged and throws
  // FirmwareMisuse.
  SIM_MISUSE_SLOT(Table, GetTime, NotInstalled);
  SIM_MISUSE_SLOT(Table, SetTime, NotInstalled);
  SIM_MISUSE_SLOT(Table, GetWakeupTime, NotInstalled);
  SIM_MISUSE_SLOT(Table, SetWakeupTime, NotInstalled);
  SIM_MISUSE_SLOT(Table, ResetSystem, NotInstalled);
  // A private static member of Firmware, reachable here because this function is its friend.
  Table.SetVirtualAddressMap = Firmware::SetVirtualAddressMapService;
  Table.ConvertPointer = ConvertPointer;
  Table.GetVariable = GetVariable;
  Table.GetNextVariableName = GetNextVariableName;
  Table.SetVariable = SetVariable;
  SIM_MISUSE_SLOT(Table, GetNextHighMonotonicCount, Unexpected);
  SIM_MISUSE_SLOT(Table, UpdateCapsule, Unexpected);
  SIM_MISUSE_SLOT(Table, QueryCapsuleCapabilities, Unexpected);
  SIM_MISUSE_SLOT(Table, QueryVariableInfo, Unexpected);

  // Comes last because it covers the slots above; a slot written afterwards leaves the checksum
  // out of date until it is computed again.
  UpdateTableCrc32(Table.Hdr);
}

} // namespace sim
