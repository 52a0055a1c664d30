// SPDX-License-Identifier: BSD-2-Clause-Patent
// Faults a test arms before the driver runs: a chosen firmware call returns a chosen status
// instead of doing its work. A fault stays armed until cleared, so that it also hits a retry,
// unless its window ends earlier.
#pragma once

#include <cstdint>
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

// The service's name as the firmware's tables give it: "GetVariable".
const char* FirmwareServiceName(FirmwareService Service);

// What a call is about: nothing in particular, an event group or protocol GUID (CreateEvent
// for an EVT_SIGNAL_EXIT_BOOT_SERVICES event is about the ExitBootServices group), a variable
// name, or for ConvertPointer the address being converted.
using FaultSubject = std::variant<std::monostate, EFI_GUID, std::u16string, UINT64>;

// The matching calls a fault hits, counted from 1 from the moment it is armed: calls First to
// First + Count - 1, or every call from First on when Count is empty.
struct FaultWindow {
  uint32_t First = 1;
  std::optional<uint32_t> Count;
};

class FaultInjection {
public:
  // The calls of Service whose subject matches and that fall in the window fail with Status;
  // an empty subject matches every call of the service.
  void Fail(FirmwareService Service, EFI_STATUS Status, FaultSubject Subject = {},
            FaultWindow When = {});
  void Clear() {
    faults_.clear();
    hits_ = 0;
  }

  // The status to return instead of doing the call, if a fault hits it. Every armed fault
  // that matches the call counts it.
  std::optional<EFI_STATUS> Injected(FirmwareService Service, const FaultSubject& Subject);

  // How many calls a fault has answered since the faults were last cleared.
  uint64_t Hits() const { return hits_; }

private:
  struct Fault {
    FirmwareService Service;
    FaultSubject Subject;
    EFI_STATUS Status;
    FaultWindow When;
    uint32_t Seen = 0;
  };
  std::vector<Fault> faults_;
  uint64_t hits_ = 0;
};

} // namespace sim
