// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "reset/reset_notify_registry.h"

#include "board/board_settings.h"
#include "platform/firmware_services.h"

EFI_RESET_NOTIFICATION_PROTOCOL ResetNotificationProtocol = {RegisterResetNotify,
                                                             UnregisterResetNotify};

namespace {

// Kept in the order of registration, with no gaps.
struct RESET_NOTIFY_TABLE {
  EFI_RESET_SYSTEM Functions[BOARD_RESET_NOTIFY_CAPACITY];
  UINTN Count;
};

RESET_NOTIFY_TABLE Registered = {};

// The walk in progress: Next is the position of the next function to call, End the position
// past the last one that was registered when the walk began. Taking a function out of the
// table moves both down with the functions behind it; a new one goes past End.
struct RESET_NOTIFY_WALK {
  BOOLEAN Active;
  UINTN Next;
  UINTN End;
};

RESET_NOTIFY_WALK Walk = {};

// The position of Function in the table, or Registered.Count when it is not there.
UINTN PositionOf(EFI_RESET_SYSTEM Function) {
  UINTN Position = 0;
  while (Position < Registered.Count && Registered.Functions[Position] != Function) {
    ++Position; // bounded by the table's count
  }
  return Position;
}

// A driver may register from a notification at a higher TPL while another is registering, so
// the table changes only with the TPL raised. After ExitBootServices no boot service may be
// called; the table is not read then anyway.
EFI_TPL EnterTable() {
  return AfterExitBootServices == FALSE ? BootServices->RaiseTPL(TPL_HIGH_LEVEL) : TPL_HIGH_LEVEL;
}

void LeaveTable(EFI_TPL Tpl) {
  if (AfterExitBootServices == FALSE) {
    BootServices->RestoreTPL(Tpl);
  }
}

void Remove(UINTN Position) {
  for (UINTN I = Position; I + 1 < Registered.Count; ++I) { // bounded by the table's count
    Registered.Functions[I] = Registered.Functions[I + 1];
  }
  --Registered.Count;
  Registered.Functions[Registered.Count] = nullptr;
  if (Walk.Active == TRUE) {
    if (Position < Walk.Next) {
      --Walk.Next;
    }
    if (Position < Walk.End) {
      --Walk.End;
    }
  }
}

} // namespace

EFI_STATUS EFIAPI RegisterResetNotify(EFI_RESET_NOTIFICATION_PROTOCOL*,
                                      EFI_RESET_SYSTEM ResetFunction) {
  if (ResetFunction == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const EFI_TPL Tpl = EnterTable();
  EFI_STATUS Status = EFI_SUCCESS;
  if (PositionOf(ResetFunction) < Registered.Count) {
    Status = EFI_ALREADY_STARTED;
  } else if (Registered.Count == BOARD_RESET_NOTIFY_CAPACITY) {
    Status = EFI_OUT_OF_RESOURCES;
  } else {
    Registered.Functions[Registered.Count] = ResetFunction;
    ++Registered.Count;
  }
  LeaveTable(Tpl);
  return Status;
}

EFI_STATUS EFIAPI UnregisterResetNotify(EFI_RESET_NOTIFICATION_PROTOCOL*,
                                        EFI_RESET_SYSTEM ResetFunction) {
  if (ResetFunction == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const EFI_TPL Tpl = EnterTable();
  EFI_STATUS Status = EFI_INVALID_PARAMETER;
  const UINTN Position = PositionOf(ResetFunction);
  if (Position < Registered.Count) {
    Remove(Position);
    Status = EFI_SUCCESS;
  }
  LeaveTable(Tpl);
  return Status;
}

void RunResetNotifications(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                           const void* ResetData) {
  if (Walk.Active == TRUE) {
    return;
  }
  Walk = {TRUE, 0, Registered.Count};
  // Bounded by the table's capacity: Next only grows, End never does.
  while (Walk.Next < Walk.End) {
    EFI_RESET_SYSTEM Notify = Registered.Functions[Walk.Next];
    ++Walk.Next;
    Notify(ResetType, ResetStatus, DataSize, ResetData);
  }
  Walk.Active = FALSE;
}
