// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/fault_injection.h"

#include "sim/firmware/guid.h"

namespace sim {
namespace {

// Decides whether a firmware call gets an armed status instead of doing its work. Fail appends a
// fault to a list; Injected walks that list, compares service and subject, advances the counter of
// each matching fault and tests it against that fault's window. Because the counters live in the
// list, Injected changes state even when it returns nothing, so a service asks once per call.
bool SubjectMatches(const FaultSubject& Armed, const FaultSubject& Call) {
  if (std::holds_alternative<std::monostate>(Armed)) {
    return true;
  }
  // Must come before the std::get calls below, which throw std::bad_variant_access when Call holds
  // another alternative than Armed.
  if (Armed.index() != Call.index()) {
    return false;
  }
  if (const EFI_GUID* Guid = std::get_if<EFI_GUID>(&Armed)) {
    return SameGuid(*Guid, std::get<EFI_GUID>(Call));
  }
  if (const std::u16string* Name = std::get_if<std::u16string>(&Armed)) {
    return *Name == std::get<std::u16string>(Call);
  }
  return std::get<UINT64>(Armed) == std::get<UINT64>(Call);
}

} // namespace

const char* FirmwareServiceName(FirmwareService Service) {
  using enum FirmwareService;
  switch (Service) {
  case CreateEvent:
    return "CreateEvent";
  case CreateEventEx:
    return "CreateEventEx";
  case SignalEvent:
    return "SignalEvent";
  case CloseEvent:
    return "CloseEvent";
  case InstallProtocolInterface:
    return "InstallProtocolInterface";
  case InstallMultipleProtocolInterfaces:
    return "InstallMultipleProtocolInterfaces";
  case LocateProtocol:
    return "LocateProtocol";
  case HandleProtocol:
    return "HandleProtocol";
  case InSmm:
    return "InSmm";
  case GetVariable:
    return "GetVariable";
  case SetVariable:
    return "SetVariable";
  case GetNextVariableName:
    return "GetNextVariableName";
  case ConvertPointer:
    return "ConvertPointer";
  case UninstallProtocolInterface:
    return "UninstallProtocolInterface";
  case CalculateCrc32:
    return "CalculateCrc32";
  }
  return "?";
}

void FaultInjection::Fail(FirmwareService Service, EFI_STATUS Status, FaultSubject Subject,
                          FaultWindow When) {
  faults_.push_back({Service, std::move(Subject), Status, When});
}

std::optional<EFI_STATUS> FaultInjection::Injected(FirmwareService Service,
                                                   const FaultSubject& Subject) {
  std::optional<EFI_STATUS> Hit;
  for (Fault& F : faults_) {
    if (F.Service != Service || !SubjectMatches(F.Subject, Subject)) {
      continue;
    }
    const uint32_t Call = ++F.Seen;
    // With First 2 and Count 2, calls 2 and 3 give differences 0 and 1 and hit, while call 4 gives
    // 2 and passes. Testing Call >= First beforehand keeps the unsigned subtraction from wrapping.
    const bool InWindow =
        Call >= F.When.First && (!F.When.Count || Call - F.When.First < *F.When.Count);
    // The fault armed first decides the status. The loop still goes on, so that later matching
    // faults count this call too.
    if (InWindow && !Hit) {
      Hit = F.Status;
    }
  }
  if (Hit) {
    ++hits_;
  }
  return Hit;
}

} // namespace sim
