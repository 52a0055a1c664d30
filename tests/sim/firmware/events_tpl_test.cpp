// SPDX-License-Identifier: BSD-2-Clause-Patent
#include <gtest/gtest.h>

#include "notification_recorder.h"
#include "platform/uefi/event_groups.h"

namespace {

using firmware_test::Notification;
using firmware_test::NotificationRecorder;

constexpr EFI_GUID kTestGroup = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};

class EventsTest : public testing::Test {
protected:
  // The name travels as the notification's context, which is how an entry in Recorder.Seen tells
  // the events apart. Without a Group the event stands alone. The check is an EXPECT because
  // ASSERT macros cannot be used in a function that returns a value.
  EFI_EVENT Create(const char* Name, EFI_TPL NotifyTpl, const EFI_GUID* Group = nullptr) {
    EFI_EVENT Event = nullptr;
    EXPECT_EQ(Bs->CreateEventEx(EVT_NOTIFY_SIGNAL, NotifyTpl, NotificationRecorder::Notify,
                                Recorder.Context(Name), Group, &Event),
              EFI_SUCCESS);
    return Event;
  }

  // Members are initialised in the order declared, and Bs is read from Fw, so Fw must stay before
  // it.
  sim::Firmware Fw;
  EFI_BOOT_SERVICES* Bs = Fw.SystemTable()->BootServices;
  NotificationRecorder Recorder;
};

// NotifyTpl is the event's own level and CallerTpl the level it is signalled from. RunsAtOnce is
// true only where the caller's is the lower of the two.
struct SignalCase {
  const char* Name;
  EFI_TPL NotifyTpl;
  EFI_TPL CallerTpl;
  bool RunsAtOnce;
};

// The parameter comes through WithParamInterface because EventsTest already derives from
// testing::Test; TestWithParam would bring in a second such base.
class SignalDispatch : public EventsTest, public testing::WithParamInterface<SignalCase> {};

// A notification runs as soon as the TPL is below its own: at once when signalled from a lower
// TPL, otherwise when RestoreTPL drops below it; either way at its notify TPL.
TEST_P(SignalDispatch, RunsWhenTheTplIsBelowItsOwn) {
  EFI_EVENT Event = Create("event", GetParam().NotifyTpl);
  EFI_TPL Old = Bs->RaiseTPL(GetParam().CallerTpl);
  ASSERT_EQ(Bs->SignalEvent(Event), EFI_SUCCESS);
  EXPECT_EQ(Recorder.Seen.size(), GetParam().RunsAtOnce ? 1u : 0u);
  // Even when the notification ran inside SignalEvent at its higher level, the caller must get its
  // own TPL back.
  EXPECT_EQ(Fw.Priority().Current(), GetParam().CallerTpl);

  Bs->RestoreTPL(Old);
  // The list is the same for both kinds of case, so a notification that already ran at once must
  // not run again on the restore.
  EXPECT_EQ(Recorder.Seen, (std::vector<Notification>{{"event", GetParam().NotifyTpl}}));
  EXPECT_EQ(Fw.Priority().Current(), TPL_APPLICATION);
}

// The rows with equal levels pin down the boundary: a caller at the event's own TPL has to wait,
// as "below" is strict.
INSTANTIATE_TEST_SUITE_P(
    Tpls, SignalDispatch,
    testing::Values(SignalCase{"CallbackFromApplication", TPL_CALLBACK, TPL_APPLICATION, true},
                    SignalCase{"CallbackFromCallback", TPL_CALLBACK, TPL_CALLBACK, false},
                    SignalCase{"NotifyFromCallback", TPL_NOTIFY, TPL_CALLBACK, true},
                    SignalCase{"NotifyFromNotify", TPL_NOTIFY, TPL_NOTIFY, false},
                    SignalCase{"NotifyFromHighLevel", TPL_NOTIFY, TPL_HIGH_LEVEL, false}),
    [](const auto& Info) { return Info.param.Name; });

TEST_F(EventsTest, QueuedNotifyRunsOnlyWhenRestoreDropsBelowSixteen) {
  EFI_EVENT Event = Create("notify", TPL_NOTIFY);
  Bs->RaiseTPL(TPL_HIGH_LEVEL);
  Bs->SignalEvent(Event);
  // TPL_NOTIFY is 16 and so is the event's level. Restoring to 16 is not below it, and the
  // notification stays queued until the drop to TPL_CALLBACK, which is 8.
  Bs->RestoreTPL(TPL_NOTIFY);
  EXPECT_TRUE(Recorder.Seen.empty());
  Bs->RestoreTPL(TPL_CALLBACK);
  EXPECT_EQ(Recorder.Seen, (std::vector<Notification>{{"notify", TPL_NOTIFY}}));
  EXPECT_EQ(Fw.Priority().Current(), TPL_CALLBACK);
}

TEST_F(EventsTest, DispatchRunsHighestTplFirstThenInQueueOrder) {
  EFI_EVENT First = Create("callback 1", TPL_CALLBACK);
  EFI_EVENT Second = Create("notify 1", TPL_NOTIFY);
  EFI_EVENT Third = Create("callback 2", TPL_CALLBACK);
  EFI_EVENT Fourth = Create("notify 2", TPL_NOTIFY);
  // At the highest level nothing can run while the events are signalled, so all four are queued
  // before the first is dispatched.
  Bs->RaiseTPL(TPL_HIGH_LEVEL);
  // Queue order, not creation order, decides within a TPL.
  for (EFI_EVENT E : {Third, Fourth, First, Second}) {
    Bs->SignalEvent(E);
  }
  // The signals came as callback 2, notify 2, callback 1, notify 1. Dispatch takes the two at
  // level 16 first and then the two at level 8, each pair in that order.
  Bs->RestoreTPL(TPL_APPLICATION);
  EXPECT_EQ(Recorder.Seen, (std::vector<Notification>{{"notify 2", TPL_NOTIFY},
                                                      {"notify 1", TPL_NOTIFY},
                                                      {"callback 2", TPL_CALLBACK},
                                                      {"callback 1", TPL_CALLBACK}}));
}

// An event has at most one notification pending: the second signal finds it queued and adds
// nothing. The raise to TPL_NOTIFY is needed, as from the application level each signal would run
// at once.
TEST_F(EventsTest, SignallingAQueuedEventAgainRunsItOnce) {
  EFI_EVENT Event = Create("once", TPL_CALLBACK);
  Bs->RaiseTPL(TPL_NOTIFY);
  Bs->SignalEvent(Event);
  Bs->SignalEvent(Event);
  Bs->RestoreTPL(TPL_APPLICATION);
  EXPECT_EQ(Recorder.Seen.size(), 1u);
}

TEST_F(EventsTest, SignallingOneMemberRunsTheWholeGroupInCreationOrder) {
  Create("member 1", TPL_CALLBACK, &kTestGroup);
  EFI_EVENT Second = Create("member 2", TPL_CALLBACK, &kTestGroup);
  Create("outsider", TPL_CALLBACK, &EFI_EVENT_GROUP_RESET_SYSTEM);
  Create("member 3", TPL_CALLBACK, &kTestGroup);
  // Member 2 is signalled, yet member 1 runs first, so the whole group must be queued before
  // anything is dispatched. The outsider belongs to another group and stays silent.
  Bs->SignalEvent(Second);
  EXPECT_EQ(Recorder.Seen, (std::vector<Notification>{{"member 1", TPL_CALLBACK},
                                                      {"member 2", TPL_CALLBACK},
                                                      {"member 3", TPL_CALLBACK}}));
}

TEST_F(EventsTest, AClosedEventLeavesItsGroupAndDropsItsQueuedNotification) {
  EFI_EVENT First = Create("member 1", TPL_CALLBACK, &kTestGroup);
  EFI_EVENT Second = Create("member 2", TPL_CALLBACK, &kTestGroup);
  Bs->RaiseTPL(TPL_NOTIFY);
  // Signalling First queues both members, so Second has a notification pending when it is closed.
  // The restore must then run member 1 alone.
  Bs->SignalEvent(First);
  ASSERT_EQ(Bs->CloseEvent(Second), EFI_SUCCESS);
  Bs->RestoreTPL(TPL_APPLICATION);
  // The second signal tests the membership itself: Second must be gone from the group, not only
  // from the queue. That is why member 1 is expected twice and member 2 never.
  Bs->SignalEvent(First);
  EXPECT_EQ(Recorder.Seen,
            (std::vector<Notification>{{"member 1", TPL_CALLBACK}, {"member 1", TPL_CALLBACK}}));
}

// A closed event makes the firmware throw, while a handle it never gave out, as in the next test,
// only gets an error status. To tell the two apart, the firmware has to remember the events it
// closed.
TEST_F(EventsTest, UsingAClosedEventIsAMisuse) {
  EFI_EVENT Event = Create("closed", TPL_CALLBACK);
  ASSERT_EQ(Bs->CloseEvent(Event), EFI_SUCCESS);
  EXPECT_THROW(Bs->SignalEvent(Event), sim::FirmwareMisuse);
  EXPECT_THROW(Bs->CloseEvent(Event), sim::FirmwareMisuse);
}

TEST_F(EventsTest, AHandleTheFirmwareNeverGaveOutIsRefused) {
  int NotAnEvent = 0;
  auto* Forged = reinterpret_cast<EFI_EVENT>(&NotAnEvent);
  EXPECT_EQ(Bs->SignalEvent(Forged), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Bs->CloseEvent(Forged), EFI_INVALID_PARAMETER);
}

// A notification that signals a higher one gets it run at once, inside its own run.
EFI_EVENT Inner = nullptr;
// A notify function is a plain function pointer and can capture nothing. The context carries the
// recorder, so the event to signal has to be the variable Inner. The TPL in its two entries is
// written in by hand, not measured.
void EFIAPI SignalInner(EFI_EVENT, void* Context) {
  static_cast<NotificationRecorder*>(Context)->Seen.push_back({"outer start", TPL_CALLBACK});
  sim::Firmware::Current().SystemTable()->BootServices->SignalEvent(Inner);
  static_cast<NotificationRecorder*>(Context)->Seen.push_back({"outer end", TPL_CALLBACK});
}

TEST_F(EventsTest, AHigherNotificationSignalledFromANotificationRunsAtOnce) {
  // Inner must be set before Outer is signalled, because SignalInner reads it during the run. It
  // outranks Outer, 16 against 8, so its entry falls between the outer start and end.
  Inner = Create("inner", TPL_NOTIFY);
  EFI_EVENT Outer = nullptr;
  ASSERT_EQ(Bs->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, SignalInner, &Recorder, &Outer),
            EFI_SUCCESS);
  Bs->SignalEvent(Outer);
  EXPECT_EQ(Recorder.Seen, (std::vector<Notification>{{"outer start", TPL_CALLBACK},
                                                      {"inner", TPL_NOTIFY},
                                                      {"outer end", TPL_CALLBACK}}));
}

TEST_F(EventsTest, RaiseReturnsThePreviousTplAndTheLogKeepsTheSequence) {
  // Set changes the level without a service call, which is why the log below holds only the raise
  // and the restore.
  Fw.Priority().Set(TPL_CALLBACK);
  EXPECT_EQ(Bs->RaiseTPL(TPL_HIGH_LEVEL), TPL_CALLBACK);
  Bs->RestoreTPL(TPL_CALLBACK);
  std::vector<EFI_TPL> Tpls;
  for (const sim::CallRecord& Call : Fw.Log().Calls()) {
    Tpls.push_back(Call.Tpl);
  }
  EXPECT_EQ(Fw.Log().Services(), (std::vector<std::string>{"RaiseTPL", "RestoreTPL"}));
  // The log notes the TPL at entry, before the call changes it: RaiseTPL is listed at TPL_CALLBACK
  // and RestoreTPL at TPL_HIGH_LEVEL.
  EXPECT_EQ(Tpls, (std::vector<EFI_TPL>{TPL_CALLBACK, TPL_HIGH_LEVEL}));
}

TEST_F(EventsTest, RaisingDownOrRestoringUpIsAMisuse) {
  Bs->RaiseTPL(TPL_NOTIFY);
  EXPECT_THROW(Bs->RaiseTPL(TPL_CALLBACK), sim::FirmwareMisuse);
  EXPECT_THROW(Bs->RestoreTPL(TPL_HIGH_LEVEL), sim::FirmwareMisuse);
  // Both refused calls must throw before they touch the level, so it is still the one set by the
  // first raise.
  EXPECT_EQ(Fw.Priority().Current(), TPL_NOTIFY);
}

// The two flags stand for pointers: WithFunction passes the recorder's notify function and WithOut
// the address for the new event; when false, null is passed instead.
struct CreateCase {
  const char* Name;
  UINT32 Type;
  EFI_TPL NotifyTpl;
  bool WithFunction;
  const EFI_GUID* Group;
  bool WithOut;
};

class CreateEventChecks : public EventsTest, public testing::WithParamInterface<CreateCase> {};

TEST_P(CreateEventChecks, RefuseAnInvalidEvent) {
  EFI_EVENT Event = nullptr;
  const CreateCase& C = GetParam();
  EXPECT_EQ(Bs->CreateEventEx(C.Type, C.NotifyTpl,
                              C.WithFunction ? NotificationRecorder::Notify : nullptr, nullptr,
                              C.Group, C.WithOut ? &Event : nullptr),
            EFI_INVALID_PARAMETER);
  // A refused event must leave nothing behind. This matters most without an event pointer, where
  // the caller would have no handle to close it with.
  EXPECT_TRUE(Fw.Events().All().empty());
}

// Each row breaks one rule. A notify TPL must lie above TPL_APPLICATION and not beyond
// TPL_HIGH_LEVEL, which is 31, so 32 is the first value too high. An event cannot be of both the
// signal and the wait kind. The exit-boot-services type already names its occasion and cannot be
// combined with a group.
INSTANTIATE_TEST_SUITE_P(
    Parameters, CreateEventChecks,
    testing::Values(
        CreateCase{"NoEventPointer", EVT_NOTIFY_SIGNAL, TPL_CALLBACK, true, nullptr, false},
        CreateCase{"NoNotifyFunction", EVT_NOTIFY_SIGNAL, TPL_CALLBACK, false, nullptr, true},
        CreateCase{"NotifyAtApplication", EVT_NOTIFY_SIGNAL, TPL_APPLICATION, true, nullptr, true},
        CreateCase{"NotifyAboveHighLevel", EVT_NOTIFY_SIGNAL, 32, true, nullptr, true},
        CreateCase{"SignalAndWait", EVT_NOTIFY_SIGNAL | EVT_NOTIFY_WAIT, TPL_CALLBACK, true,
                   nullptr, true},
        CreateCase{"ExitBootServicesTypeWithGroup", EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_CALLBACK,
                   true, &kTestGroup, true}),
    [](const auto& Info) { return Info.param.Name; });

} // namespace
