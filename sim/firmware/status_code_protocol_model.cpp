// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/status_code_protocol_model.h"

#include "sim/firmware/firmware.h"
#include "sim/firmware/service_call.h"

namespace sim {
namespace {

EFI_STATUS EFIAPI ReportStatusCode(EFI_STATUS_CODE_TYPE Type, EFI_STATUS_CODE_VALUE Value,
                                   UINT32 Instance, const EFI_GUID* CallerId,
                                   const EFI_STATUS_CODE_DATA* Data) {
  ServiceCall Call("ReportStatusCode", {Type, Value, Instance, Address(CallerId), Address(Data)});
  return Call.Return(Call.Fw().StatusCodes()->Report({Type, Value, Instance, CallerId, Data}));
}

} // namespace

StatusCodeProtocol::StatusCodeProtocol() : interface_{ReportStatusCode} {}

EFI_STATUS StatusCodeProtocol::Report(const StatusCodeReport& Report) {
  reports_.push_back(Report);
  return result_;
}

} // namespace sim
