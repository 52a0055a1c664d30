// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/smm_base2.h"

#include "sim/firmware/firmware.h"
#include "sim/firmware/service_call.h"

namespace sim {
namespace {

EFI_STATUS EFIAPI InSmm(const EFI_SMM_BASE2_PROTOCOL* This, BOOLEAN* InSmram) {
  ServiceCall Call("InSmm", {Address(This), Address(InSmram)});
  // The injected fault comes first, so it is returned even for null arguments, and *InSmram is
  // then left unwritten.
  if (std::optional<EFI_STATUS> Fault = Call.Fw().Faults().Injected(FirmwareService::InSmm, {})) {
    return Call.Return(*Fault);
  }
  if (This == nullptr || InSmram == nullptr) {
    return Call.Return(EFI_INVALID_PARAMETER);
  }
  *InSmram = Call.Fw().SmmBase2()->InSmram();
  return Call.Return(EFI_SUCCESS);
}

EFI_STATUS EFIAPI GetSmstLocation(const EFI_SMM_BASE2_PROTOCOL* This,
                                  EFI_SMM_SYSTEM_TABLE2** Smst) {
  ServiceCall Call("GetSmstLocation", {Address(This), Address(Smst)});
  if (This == nullptr || Smst == nullptr) {
    return Call.Return(EFI_INVALID_PARAMETER);
  }
  *Smst = nullptr;
  return Call.Return(EFI_UNSUPPORTED);
}

} // namespace

SmmBase2Protocol::SmmBase2Protocol(BOOLEAN InSmram)
    : interface_{InSmm, GetSmstLocation}, in_smram_(InSmram) {}

} // namespace sim
