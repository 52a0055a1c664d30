// SPDX-License-Identifier: BSD-2-Clause-Patent
// The task priority level and the dispatcher of queued notifications: whenever the TPL drops
// below a queued notification's TPL, that notification runs, at its own TPL.
#pragma once

#include "platform/uefi/uefi_base.h"
#include "sim/firmware/events.h"

namespace sim {

class TaskPriority {
public:
  explicit TaskPriority(EventTable& Events) : events_(Events) {}

  EFI_TPL Current() const { return current_; }
  // Test side: the TPL the next call starts at. Nothing is dispatched.
  void Set(EFI_TPL Tpl) { current_ = Tpl; }

  // RaiseTPL and RestoreTPL; raising to a lower TPL or restoring to a higher one is a misuse.
  EFI_TPL Raise(EFI_TPL NewTpl);
  void Restore(EFI_TPL OldTpl);

  // Runs every queued notification above Floor, highest TPL first, then leaves the TPL at
  // Floor. A notification that signals a higher one gets it run at once, as in a real core.
  void DispatchDownTo(EFI_TPL Floor);

private:
  EventTable& events_;
  EFI_TPL current_ = TPL_APPLICATION;
};

} // namespace sim
