// Faults a test arms before the driver runs: a chosen firmware call returns a chosen status
// instead of doing its work. A fault stays armed until cleared, so that it also hits a retry.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/uefi/uefi_base.h"

namespace sim {

enum class FirmwareService {
  CreateEvent,
  CreateEventEx,
  SignalEvent,
  CloseEvent,
  InstallProtocolInterface,
  InstallMultipleProtocolInterfaces,
  LocateProtocol,
  HandleProtocol,
  InSmm,
  GetVariable,
  SetVariable,
  GetNextVariableName,
  ConvertPointer,
  UninstallProtocolInterface,
  CalculateCrc32,
};

// What a call is about: nothing in particular, an event group or protocol GUID (CreateEvent
// for an EVT_SIGNAL_EXIT_BOOT_SERVICES event is about the ExitBootServices group), a variable
// name, or for ConvertPointer the address being converted.
using FaultSubject = std::variant<std::monostate, EFI_GUID, std::u16string, UINT64>;

class FaultInjection {
public:
  // Every later call of Service whose subject matches fails with Status; an empty subject
  // matches every call of the service.
  void Fail(FirmwareService Service, EFI_STATUS Status, FaultSubject Subject = {});
  void Clear() { Faults_.clear(); }

  // The status to return instead of doing the call, if a fault is armed for it.
  std::optional<EFI_STATUS> Injected(FirmwareService Service, const FaultSubject& Subject) const;

private:
  struct Fault {
    FirmwareService Service;
    FaultSubject Subject;
    EFI_STATUS Status;
  };
  std::vector<Fault> Faults_;
};

} // namespace sim
