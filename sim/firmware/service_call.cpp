// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/service_call.h"

#include <string>

#include "sim/firmware/firmware.h"
#include "sim/firmware/misuse_stub.h"

namespace sim {

// Ties one firmware call to its log record. The constructor finds the current firmware and starts
// a record with the arguments, TPL and phase at entry; Return completes it with the status and
// passes that status on. Services create the object first, so a call that ends in an exception has
// still been logged.
ServiceCall::ServiceCall(const char* Service, std::initializer_list<UINT64> Arguments,
                         const EFI_GUID* Guid, const CHAR16* VariableName)
    : firmware_(Firmware::Current()), service_(Service) {
  CallRecord Record;
  Record.Service = Service;
  Record.Arguments = Arguments;
  if (Guid != nullptr) {
    Record.Guid = *Guid;
  }
  if (VariableName != nullptr) {
    Record.VariableName = VariableName;
  }
  Record.Tpl = firmware_.Priority().Current();
  Record.Phase = firmware_.Phase();
  // The index lets Return complete this record even if nested calls have started others meanwhile.
  index_ = firmware_.Log().Start(std::move(Record));
}

void ServiceCall::RequireBootServices() const {
  // Notifications run by ExitBootServices still pass, since the phase changes only after they are
  // dispatched.
  if (firmware_.Phase() != FirmwarePhase::BootTime) {
    throw FirmwareMisuse(std::string(service_) +
                         " called after ExitBootServices, when boot services are gone");
  }
}

EFI_STATUS ServiceCall::Return(EFI_STATUS Result) const {
  firmware_.Log().Finish(index_, Result);
  return Result;
}

void ReportMisuse(const char* Service, MisuseKind Kind) {
  // Created for its constructor's effect: the call is logged before the throw.
  ServiceCall Call(Service, {});
  switch (Kind) {
  case MisuseKind::Unexpected:
    throw FirmwareMisuse(std::string(Service) +
                         " called: a firmware service the driver never uses");
  case MisuseKind::NotInstalled:
    throw FirmwareMisuse(std::string(Service) +
                         " called before the driver wrote its slot in the runtime services table");
  case MisuseKind::PhysicalTableStale:
    // Derives from FirmwareMisuse, so a handler for the base type catches it too.
    throw StaleRuntimeTable(std::string(Service) +
                            " called through the physical runtime services table after "
                            "SetVirtualAddressMap");
  }
  // Keeps the noreturn promise for a Kind outside the enumerators.
  throw FirmwareMisuse(Service);
}

} // namespace sim
