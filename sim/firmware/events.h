// SPDX-License-Identifier: BSD-2-Clause-Patent
// The firmware's events: creation with its parameter checks, event groups, signalling and the
// queue of pending notifications that the TPL dispatcher drains.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "platform/uefi/uefi_boot_services.h"

namespace sim {

struct Event {
  UINT32 Type = 0;
  EFI_TPL NotifyTpl = 0;
  EFI_EVENT_NOTIFY NotifyFunction = nullptr;
  void* NotifyContext = nullptr;
  std::optional<EFI_GUID> Group;
  size_t Serial = 0; // creation order
  bool Closed = false;
  bool Queued = false;
  size_t SignalCount = 0;
  size_t NotifyCount = 0;

  // The handle that stands for this event: the one place where the record becomes a handle.
  EFI_EVENT Handle() { return reinterpret_cast<EFI_EVENT>(this); }
};

class EventTable {
public:
  // CreateEvent (Group NULL) and CreateEventEx, with the parameter checks UEFI defines for them.
  // EVT_SIGNAL_EXIT_BOOT_SERVICES and EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE events join their
  // groups by type.
  EFI_STATUS Create(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                    void* NotifyContext, const EFI_GUID* Group, EFI_EVENT* Out);

  // The event behind a handle, closed or not; nullptr for a handle this table never gave out.
  Event* Find(EFI_EVENT Handle) const;

  // Signals the event, or every open member of its group, queueing notify-signal
  // notifications that are not queued already.
  void Signal(Event& Signalled);
  void SignalGroup(const EFI_GUID& Group);
  // Leaves the group and drops a queued notification.
  void Close(Event& Closing);

  // Takes the next notification to run above Tpl: the highest notify TPL first, in queue order
  // within a TPL. nullptr when none is pending above Tpl.
  Event* TakeNextAbove(EFI_TPL Tpl);

  // Open members of a group, in creation order.
  std::vector<Event*> Members(const EFI_GUID& Group) const;
  std::vector<const Event*> All() const;
  // Closes every event without notifying anyone; the storage is kept for the next events.
  void Clear() {
    events_.clear();
    queue_.clear();
  }

private:
  void Notify(Event& Target);

  std::deque<std::unique_ptr<Event>> events_;
  std::vector<Event*> queue_;
};

} // namespace sim
