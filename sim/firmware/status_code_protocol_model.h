// SPDX-License-Identifier: BSD-2-Clause-Patent
// The Status Code Runtime protocol, installed by a test that wants it: records every
// ReportStatusCode call with its five arguments.
#pragma once

#include <vector>

#include "platform/uefi/status_code_protocol.h"

namespace sim {

struct StatusCodeReport {
  EFI_STATUS_CODE_TYPE Type;
  EFI_STATUS_CODE_VALUE Value;
  UINT32 Instance;
  const EFI_GUID* CallerId;
  const EFI_STATUS_CODE_DATA* Data;
};

class StatusCodeProtocol {
public:
  StatusCodeProtocol();
  StatusCodeProtocol(const StatusCodeProtocol&) = delete;
  StatusCodeProtocol& operator=(const StatusCodeProtocol&) = delete;

  // What LocateProtocol hands out.
  EFI_STATUS_CODE_PROTOCOL* Interface() { return &interface_; }
  const std::vector<StatusCodeReport>& Reports() const { return reports_; }
  // The status every ReportStatusCode call returns.
  void SetResult(EFI_STATUS Result) { result_ = Result; }

  EFI_STATUS Report(const StatusCodeReport& Report);

private:
  EFI_STATUS_CODE_PROTOCOL interface_;
  std::vector<StatusCodeReport> reports_;
  EFI_STATUS result_ = EFI_SUCCESS;
};

} // namespace sim
