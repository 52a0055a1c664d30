// SPDX-License-Identifier: BSD-2-Clause-Patent
// One call into the simulated firmware, as the host functions behind the tables see it: it is
// entered in the call log when it starts and gets its status when it returns.
#pragma once

#include <initializer_list>

#include "platform/uefi/uefi_base.h"
#include "sim/firmware/call_log.h"

namespace sim {

class Firmware;

class ServiceCall {
public:
  ServiceCall(const char* Service, std::initializer_list<UINT64> Arguments,
              const EFI_GUID* Guid = nullptr, const CHAR16* VariableName = nullptr);
  ServiceCall(const ServiceCall&) = delete;
  ServiceCall& operator=(const ServiceCall&) = delete;

  // Boot services end with ExitBootServices; a later call is a misuse.
  void RequireBootServices() const;
  Firmware& Fw() const { return firmware_; }
  // Records the result and hands it back, for `return Call.Return(Status);`.
  EFI_STATUS Return(EFI_STATUS Result) const;

private:
  Firmware& firmware_;
  const char* service_;
  size_t index_;
};

} // namespace sim
