// SPDX-License-Identifier: BSD-2-Clause-Patent
// Every call the driver makes into the simulated firmware, in the order made: the service's
// name, its arguments as raw 64-bit values (pointers as addresses), the GUID or variable name
// it concerns, the TPL at the time, the firmware's phase and the status it returned.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/uefi/uefi_base.h"

namespace sim {

enum class FirmwarePhase {
  BootTime,              // boot services available
  AfterExitBootServices, // runtime, still at physical addresses (SetVirtualAddressMap included)
  Virtual,               // after SetVirtualAddressMap
};

struct CallRecord {
  std::string Service;
  std::vector<UINT64> Arguments;
  std::optional<EFI_GUID> Guid;  // protocol or event group the call is about
  std::u16string VariableName;   // for the variable services
  EFI_TPL Tpl = TPL_APPLICATION; // when the call was made
  FirmwarePhase Phase = FirmwarePhase::BootTime;
  std::optional<EFI_STATUS> Result; // empty for calls without a status, or that did not return
};

class CallLog {
public:
  // Sees each call as it starts, after it is recorded and before the firmware does anything
  // for it; it may throw to end the run there.
  using Observer = std::function<void(const CallRecord&)>;
  void SetObserver(Observer Watch) { observer_ = std::move(Watch); }

  // Records a call as it starts and returns its index, for Finish.
  size_t Start(CallRecord Record);
  void Finish(size_t Index, EFI_STATUS Result);

  const std::vector<CallRecord>& Calls() const { return calls_; }
  size_t Count(std::string_view Service) const;
  size_t Count(std::string_view Service, FirmwarePhase Phase) const;
  std::vector<CallRecord> Of(std::string_view Service) const;
  // Every call's service name, in order; handy for asserting a sequence.
  std::vector<std::string> Services() const;
  void Clear() { calls_.clear(); }

private:
  std::vector<CallRecord> calls_;
  Observer observer_;
};

// A pointer argument as the log keeps it.
template <typename T>
requires std::is_pointer_v<T> UINT64 Address(T Pointer) {
  return reinterpret_cast<UINT64>(Pointer);
}

} // namespace sim
