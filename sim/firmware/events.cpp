// SPDX-License-Identifier: BSD-2-Clause-Patent
#include "sim/firmware/events.h"

#include <algorithm>

#include "platform/uefi/event_groups.h"
#include "sim/firmware/guid.h"

namespace sim {
namespace {

bool IsNotifyTpl(EFI_TPL Tpl) {
  return Tpl > TPL_APPLICATION && Tpl <= TPL_HIGH_LEVEL;
}

std::optional<EFI_GUID> GroupOfType(UINT32 Type) {
  if (Type == EVT_SIGNAL_EXIT_BOOT_SERVICES) {
    return EFI_EVENT_GROUP_EXIT_BOOT_SERVICES;
  }
  if (Type == EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE) {
    return EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE;
  }
  return std::nullopt;
}

} // namespace

EFI_STATUS EventTable::Create(UINT32 Type, EFI_TPL NotifyTpl, EFI_EVENT_NOTIFY NotifyFunction,
                              void* NotifyContext, const EFI_GUID* Group, EFI_EVENT* Out) {
  if (Out == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const bool NotifySignal = (Type & EVT_NOTIFY_SIGNAL) != 0;
  const bool NotifyWait = (Type & EVT_NOTIFY_WAIT) != 0;
  if (NotifySignal && NotifyWait) {
    return EFI_INVALID_PARAMETER;
  }
  if ((NotifySignal || NotifyWait) && (NotifyFunction == nullptr || !IsNotifyTpl(NotifyTpl))) {
    return EFI_INVALID_PARAMETER;
  }
  std::optional<EFI_GUID> TypeGroup = GroupOfType(Type);
  // These two types name their group themselves; CreateEventEx may not name another.
  if (TypeGroup && Group != nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  auto Created = std::make_unique<Event>();
  Created->Type = Type;
  Created->NotifyTpl = NotifyTpl;
  Created->NotifyFunction = NotifyFunction;
  Created->NotifyContext = NotifyContext;
  // An explicit group wins, and otherwise the type's own group applies. With neither, the event
  // stays ungrouped and a signal reaches it alone.
  Created->Group = Group != nullptr ? std::optional<EFI_GUID>(*Group) : TypeGroup;
  Created->Serial = events_.size();
  *Out = Created->Handle();
  events_.push_back(std::move(Created));
  return EFI_SUCCESS;
}

Event* EventTable::Find(EFI_EVENT Handle) const {
  auto Found = std::ranges::find_if(
      events_, [&](const std::unique_ptr<Event>& E) { return E->Handle() == Handle; });
  return Found == events_.end() ? nullptr : Found->get();
}

void EventTable::Notify(Event& Target) {
  ++Target.SignalCount;
  // Every signal is counted, but an event waits in the queue at most once. Two signals before a
  // dispatch give SignalCount 2 and one queued notification.
  if ((Target.Type & EVT_NOTIFY_SIGNAL) != 0 && !Target.Queued) {
    Target.Queued = true;
    queue_.push_back(&Target);
  }
}

void EventTable::Signal(Event& Signalled) {
  // Signalling one member signals the whole group, and the member itself is reached through that
  // group's list.
  if (Signalled.Group) {
    SignalGroup(*Signalled.Group);
  } else {
    Notify(Signalled);
  }
}

void EventTable::SignalGroup(const EFI_GUID& Group) {
  for (Event* Member : Members(Group)) {
    Notify(*Member);
  }
}

void EventTable::Close(Event& Closing) {
  Closing.Closed = true;
  Closing.Queued = false;
  // The queue entry has to go along with the flag, or TakeNextAbove would still hand out the
  // closed event.
  std::erase(queue_, &Closing);
}

Event* EventTable::TakeNextAbove(EFI_TPL Tpl) {
  auto Next = queue_.end();
  for (auto It = queue_.begin(); It != queue_.end(); ++It) {
    // The strict comparison between candidates keeps the earliest one on a tie. With notify TPLs
    // 8, 16, 16 queued and Tpl 4, the first 16 is taken; with Tpl 16, nothing is.
    if ((*It)->NotifyTpl > Tpl && (Next == queue_.end() || (*It)->NotifyTpl > (*Next)->NotifyTpl)) {
      Next = It;
    }
  }
  if (Next == queue_.end()) {
    return nullptr;
  }
  Event* Taken = *Next;
  queue_.erase(Next);
  // Cleared as the event is handed out, so a signal arriving while its notification runs queues it
  // again.
  Taken->Queued = false;
  return Taken;
}

std::vector<Event*> EventTable::Members(const EFI_GUID& Group) const {
  std::vector<Event*> Found;
  for (const std::unique_ptr<Event>& E : events_) {
    if (!E->Closed && E->Group && SameGuid(*E->Group, Group)) {
      Found.push_back(E.get());
    }
  }
  return Found;
}

std::vector<const Event*> EventTable::All() const {
  std::vector<const Event*> Found;
  for (const std::unique_ptr<Event>& E : events_) {
    Found.push_back(E.get());
  }
  return Found;
}

} // namespace sim
