// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/tpl.h"

#include <string>

#include "sim/firmware/firmware_misuse.h"

namespace sim {

EFI_TPL TaskPriority::Raise(EFI_TPL NewTpl) {
  // Raising to the current TPL is allowed.
  if (NewTpl < current_ || NewTpl > TPL_HIGH_LEVEL) {
    throw FirmwareMisuse("RaiseTPL(" + std::to_string(NewTpl) + ") at TPL " +
                         std::to_string(current_) + ": a raise may not lower the TPL");
  }
  EFI_TPL Previous = current_;
  current_ = NewTpl;
  return Previous;
}

void TaskPriority::Restore(EFI_TPL OldTpl) {
  if (OldTpl > current_) {
    throw FirmwareMisuse("RestoreTPL(" + std::to_string(OldTpl) + ") at TPL " +
                         std::to_string(current_) + ": a restore may not raise the TPL");
  }
  DispatchDownTo(OldTpl);
}

void TaskPriority::DispatchDownTo(EFI_TPL Floor) {
  // The queue is asked again after each notification, so one queued by a NotifyFunction is also
  // found. Restoring from 16 to 4 with an event queued at 8 runs it at TPL 8 and then settles at
  // 4.
  while (Event* Next = events_.TakeNextAbove(Floor)) {
    current_ = Next->NotifyTpl;
    ++Next->NotifyCount;
    Next->NotifyFunction(Next->Handle(), Next->NotifyContext);
  }
  current_ = Floor;
}

} // namespace sim
