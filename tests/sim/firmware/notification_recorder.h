// SPDX-License-Identifier: BSD-2-Clause-Patent
// Notification functions for firmware tests: each records its name and the TPL it ran at.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "sim/firmware/firmware.h"

namespace firmware_test {

struct Notification {
  std::string Name;
  EFI_TPL Tpl;
  bool operator==(const Notification&) const = default;
};

class NotificationRecorder {
public:
  // The context to hand to CreateEvent along with Notify, for a notification named Name.
  void* Context(std::string Name) {
    sources_.push_back({this, std::move(Name)});
    return &sources_.back();
  }
  static void EFIAPI Notify(EFI_EVENT, void* Context) {
    auto* S = static_cast<Source*>(Context);
    S->Recorder->Seen.push_back({S->Name, sim::Firmware::Current().Priority().Current()});
  }
  std::vector<Notification> Seen;

private:
  struct Source {
    NotificationRecorder* Recorder;
    std::string Name;
  };
  std::deque<Source> sources_; // contexts stay where they are
};

} // namespace firmware_test
