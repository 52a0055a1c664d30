// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/call_log.h"

#include <algorithm>

namespace sim {

size_t CallLog::Start(CallRecord Record) {
  calls_.push_back(std::move(Record));
  // The record is stored before the observer runs, so an observer that throws still leaves the
  // call in the log.
  if (observer_) {
    observer_(calls_.back());
  }
  return calls_.size() - 1;
}

void CallLog::Finish(size_t Index, EFI_STATUS Result) {
  calls_.at(Index).Result = Result;
}

size_t CallLog::Count(std::string_view Service) const {
  return static_cast<size_t>(
      std::ranges::count_if(calls_, [&](const CallRecord& C) { return C.Service == Service; }));
}

size_t CallLog::Count(std::string_view Service, FirmwarePhase Phase) const {
  return static_cast<size_t>(std::ranges::count_if(
      calls_, [&](const CallRecord& C) { return C.Service == Service && C.Phase == Phase; }));
}

std::vector<CallRecord> CallLog::Of(std::string_view Service) const {
  std::vector<CallRecord> Found;
  std::ranges::copy_if(calls_, std::back_inserter(Found),
                       [&](const CallRecord& C) { return C.Service == Service; });
  return Found;
}

std::vector<std::string> CallLog::Services() const {
  std::vector<std::string> Names;
  for (const CallRecord& C : calls_) {
    Names.push_back(C.Service);
  }
  return Names;
}

} // namespace sim
