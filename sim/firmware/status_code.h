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
  EFI_STATUS_CODE_PROTOCOL* Interface() { return &Interface_; }
  const std::vector<StatusCodeReport>& Reports() const { return Reports_; }
  // The status every ReportStatusCode call returns.
  void SetResult(EFI_STATUS Result) { Result_ = Result; }

  EFI_STATUS Report(const StatusCodeReport& Report);

private:
  EFI_STATUS_CODE_PROTOCOL Interface_;
  std::vector<StatusCodeReport> Reports_;
  EFI_STATUS Result_ = EFI_SUCCESS;
};

} // namespace sim
