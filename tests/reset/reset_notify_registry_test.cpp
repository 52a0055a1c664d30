// SPDX-License-Identifier: BSD-2-Clause-Patent
// The Reset Notification protocol as the platform's drivers use it: the statuses of its two
// calls, the board's capacity, and when ResetSystem calls what they registered, with what, in
// which order, and what a notification may do to the table while it runs.
#include <cstring>
#include <functional>
#include <map>
#include <utility>

#include "board/board_settings.h"
#include "platform/uefi/event_groups.h"
#include "platform/uefi/reset_notification_protocol.h"
#include "reset/reset_hooks.h"
#include "sim/harness/capsule_pending_setup.h"
#include "sim/text/status_text.h"
#include "tests/reset/reset_fixture.h"
#include "tests/support/board_lists.h"
#include "tests/support/case_printer.h"

namespace reset_test {
namespace {

// One call of a notification, and what had happened on the platform when it came.
struct Heard {
  size_t Function;
  EFI_RESET_TYPE ResetType;
  EFI_STATUS ResetStatus;
  UINTN DataSize;
  const void* ResetData;
  size_t PostCodesBefore;
  size_t GroupNotificationsBefore;
  bool operator==(const Heard&) const = default;
};

// The notifications have no context, so what they hear and what they do goes through here.
struct Recorder {
  std::vector<Heard> Calls;
  std::map<size_t, std::function<void()>> Actions;
  size_t GroupNotifications = 0;
};
Recorder* Current = nullptr;

template <size_t N>
void EFIAPI PoolNotify(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                       const void* ResetData) {
  Current->Calls.push_back({N, ResetType, ResetStatus, DataSize, ResetData,
                            sim::Machine::Current().post.Codes().size(),
                            Current->GroupNotifications});
  if (auto Action = Current->Actions.find(N); Action != Current->Actions.end()) {
    Action->second();
  }
}

// More distinct functions than any board's table holds.
constexpr size_t kPoolSize = BOARD_RESET_NOTIFY_CAPACITY + 2;

template <size_t... N>
constexpr std::array<EFI_RESET_SYSTEM, sizeof...(N)> MakePool(std::index_sequence<N...>) {
  return {PoolNotify<N>...};
}
constexpr std::array<EFI_RESET_SYSTEM, kPoolSize> kPool =
    MakePool(std::make_index_sequence<kPoolSize>());

void EFIAPI OnResetSystemGroup(EFI_EVENT, void*) {
  ++Current->GroupNotifications;
}

constexpr EFI_RESET_TYPE kNoReset = static_cast<EFI_RESET_TYPE>(7);
constexpr EFI_STATUS kResetStatus = EFI_DEVICE_ERROR;
// A cold reset is a full one on a board that enables it.
const Outcome kColdReset = Outcome::Stopped(
    BOARD_FULL_RESET_ENABLED == TRUE ? sim::StopKind::FullReset : sim::StopKind::ColdReset);

void ExpectStatus(EFI_STATUS Seen, EFI_STATUS Expected, const std::string& What = "") {
  EXPECT_EQ(sim::StatusText(Seen), sim::StatusText(Expected)) << What;
}

// The protocol as a platform driver finds it.
EFI_RESET_NOTIFICATION_PROTOCOL* Locate(sim::Platform& P) {
  void* Interface = nullptr;
  EXPECT_EQ(P.firmware.SystemTable()->BootServices->LocateProtocol(
                &EFI_RESET_NOTIFICATION_PROTOCOL_GUID, nullptr, &Interface),
            EFI_SUCCESS);
  return static_cast<EFI_RESET_NOTIFICATION_PROTOCOL*>(Interface);
}

class ResetNotifyTest : public ResetTest {
protected:
  void SetUp() override {
    Current = &Record;
    ResetTest::SetUp();
    Protocol = Locate(P);
    ASSERT_NE(Protocol, nullptr);
    P.firmware.Log().Clear();
  }
  void TearDown() override { Current = nullptr; }

  EFI_STATUS Register(EFI_RESET_SYSTEM Function) {
    return Protocol->RegisterResetNotify(Protocol, Function);
  }
  EFI_STATUS Unregister(EFI_RESET_SYSTEM Function) {
    return Protocol->UnregisterResetNotify(Protocol, Function);
  }
  void RegisterAll(std::initializer_list<size_t> Functions) {
    for (size_t F : Functions) {
      ASSERT_EQ(Register(kPool[F]), EFI_SUCCESS) << "function " << F;
    }
  }
  // A platform driver's member of the reset-system group, to tell the two mechanisms' order.
  void JoinResetSystemGroup() {
    EFI_EVENT Event;
    ASSERT_EQ(P.firmware.SystemTable()->BootServices->CreateEventEx(
                  EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnResetSystemGroup, nullptr,
                  &EFI_EVENT_GROUP_RESET_SYSTEM, &Event),
              EFI_SUCCESS);
  }
  // The functions called, in order.
  std::vector<size_t> Called() const {
    std::vector<size_t> Functions;
    for (const Heard& Call : Record.Calls) {
      Functions.push_back(Call.Function);
    }
    return Functions;
  }
  Outcome Reset(EFI_RESET_TYPE Type = kNoReset) {
    Record.Calls.clear();
    return RunUntilStopped([&] { P.Runtime()->ResetSystem(Type, kResetStatus, 0, nullptr); });
  }

  Recorder Record;
  EFI_RESET_NOTIFICATION_PROTOCOL* Protocol = nullptr;
};

TEST_F(ResetNotifyTest, AnswersEachCallWithItsStatus) {
  struct Step {
    const char* What;
    std::function<EFI_STATUS()> Call;
    EFI_STATUS Expected;
  };
  const std::vector<Step> Steps = {
      {"register null", [&] { return Register(nullptr); }, EFI_INVALID_PARAMETER},
      {"unregister null", [&] { return Unregister(nullptr); }, EFI_INVALID_PARAMETER},
      {"unregister one never registered", [&] { return Unregister(kPool[0]); },
       EFI_INVALID_PARAMETER},
      {"register", [&] { return Register(kPool[0]); }, EFI_SUCCESS},
      {"register it again", [&] { return Register(kPool[0]); }, EFI_ALREADY_STARTED},
      {"register another", [&] { return Register(kPool[1]); }, EFI_SUCCESS},
      {"unregister the first", [&] { return Unregister(kPool[0]); }, EFI_SUCCESS},
      {"unregister it again", [&] { return Unregister(kPool[0]); }, EFI_INVALID_PARAMETER},
      {"register it anew", [&] { return Register(kPool[0]); }, EFI_SUCCESS},
  };
  for (const Step& Each : Steps) {
    ExpectStatus(Each.Call(), Each.Expected, Each.What);
  }
  // What is registered is what the statuses said: the second, then the first anew.
  EXPECT_EQ(Reset(), Outcome::Returned());
  EXPECT_EQ(Called(), (std::vector<size_t>{1, 0}));
}

TEST_F(ResetNotifyTest, HoldsTheBoardsCapacityAndTakesMoreOnceOneLeaves) {
  for (size_t F = 0; F < BOARD_RESET_NOTIFY_CAPACITY; ++F) {
    ASSERT_EQ(Register(kPool[F]), EFI_SUCCESS) << "function " << F;
  }
  const EFI_RESET_SYSTEM Extra = kPool[BOARD_RESET_NOTIFY_CAPACITY];
  EXPECT_EQ(Register(Extra), EFI_OUT_OF_RESOURCES);
  // A function already in a full table is still told it is there.
  EXPECT_EQ(Register(kPool[0]), EFI_ALREADY_STARTED);
  EXPECT_EQ(Unregister(Extra), EFI_INVALID_PARAMETER);

  ASSERT_EQ(Unregister(kPool[0]), EFI_SUCCESS);
  EXPECT_EQ(Register(Extra), EFI_SUCCESS);
  EXPECT_EQ(Register(kPool[0]), EFI_OUT_OF_RESOURCES);

  EXPECT_EQ(Reset(), Outcome::Returned());
  std::vector<size_t> Expected;
  for (size_t F = 1; F <= BOARD_RESET_NOTIFY_CAPACITY; ++F) {
    Expected.push_back(F);
  }
  EXPECT_EQ(Called(), Expected);
}

// The table changes with the TPL raised, and the caller finds its own TPL again; after
// ExitBootServices no boot service is called (the simulated firmware would fail the test).
TEST_F(ResetNotifyTest, ChangesTheTableAtHighLevelAndCallsNoBootServiceAfterExit) {
  for (const EFI_TPL Caller : {TPL_APPLICATION, TPL_CALLBACK, TPL_NOTIFY, TPL_HIGH_LEVEL}) {
    SCOPED_TRACE("caller at TPL " + std::to_string(Caller));
    P.firmware.Priority().Set(Caller);
    P.firmware.Log().Clear();
    ASSERT_EQ(Register(kPool[0]), EFI_SUCCESS);
    ASSERT_EQ(Unregister(kPool[0]), EFI_SUCCESS);
    EXPECT_EQ(P.firmware.Priority().Current(), Caller);
    const std::vector<sim::CallRecord> Raises = P.firmware.Log().Of("RaiseTPL");
    ASSERT_EQ(Raises.size(), 2u);
    EXPECT_EQ(Raises[0].Arguments.at(0), TPL_HIGH_LEVEL);
    EXPECT_EQ(P.firmware.Log().Count("RestoreTPL"), 2u);
  }
  P.firmware.Priority().Set(TPL_APPLICATION);

  P.firmware.ExitBootServices();
  P.firmware.Log().Clear();
  EXPECT_EQ(Register(kPool[0]), EFI_SUCCESS);
  EXPECT_EQ(Register(kPool[0]), EFI_ALREADY_STARTED);
  EXPECT_EQ(Unregister(kPool[0]), EFI_SUCCESS);
  EXPECT_TRUE(FirmwareCalls().empty());
}

TEST_F(ResetNotifyTest, CallsEachOnceInRegistrationOrderWithTheArgumentsAsReceived) {
  ASSERT_NO_FATAL_FAILURE(JoinResetSystemGroup());
  RegisterAll({2, 0, 1});
  const UINT8 Data[] = {0x52, 0x00, 0x65, 0x00, 0x00, 0x00, 0xAB};
  const size_t PostCodesAtStart = P.machine.post.Codes().size();

  EXPECT_EQ(
      RunUntilStopped([&] { P.Runtime()->ResetSystem(kNoReset, EFI_ABORTED, sizeof(Data), Data); }),
      Outcome::Returned());

  // After the group's notifications, before the first hook's POST code.
  std::vector<Heard> Expected;
  for (size_t F : {2, 0, 1}) {
    Expected.push_back({F, kNoReset, EFI_ABORTED, sizeof(Data), Data, PostCodesAtStart, 1});
  }
  EXPECT_EQ(Record.Calls, Expected);
  EXPECT_EQ(PostCodes(), test_support::ResetPostCodes(7));

  // A ResetSystem that returned is called again: every function runs again, once.
  EXPECT_EQ(Reset(), Outcome::Returned());
  EXPECT_EQ(Called(), (std::vector<size_t>{2, 0, 1}));
}

// Every reset type, and the capsule courses that end the call in their hook: the notifications
// have run, each once, before the hooks and the sequence touched the platform.
struct MomentCase {
  const char* Name;
  EFI_RESET_TYPE Type;
  bool CapsulePending;
  // The course ends in the driver's capsule test, so it needs the board to list that hook.
  bool InTheCapsuleTest;
  bool PlatformGuid;
  Outcome Ends;
};

void PrintTo(const MomentCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Type", Case.Type)
      .Field("CapsulePending", Case.CapsulePending)
      .Field("InTheCapsuleTest", Case.InTheCapsuleTest);
}

class ResetNotifyMoment : public ResetNotifyTest,
                          public ::testing::WithParamInterface<MomentCase> {};

TEST_P(ResetNotifyMoment, ComesBeforeTheFirstHook) {
  const MomentCase& Case = GetParam();
  if (Case.InTheCapsuleTest) {
    SKIP_UNLESS_LISTED(test_support::ResetHooks(), "CapsulePendingHook");
  }
  RegisterAll({0, 1});
  const size_t PostCodesAtStart = P.machine.post.Codes().size();
  if (Case.CapsulePending) {
    sim::MakeCapsulePending(P);
  }
  // The board's reset hooks, whatever its list holds; the simulated processor records when
  // each is entered.
  std::vector<const void*> Hooks;
  for (const RESET_HOOK* Hook = ResetHookList; *Hook != nullptr; ++Hook) {
    Hooks.push_back(reinterpret_cast<const void*>(*Hook));
  }
  P.machine.entered.SetRecording(true);
  P.machine.trace.Clear();
  size_t PortAccessesWhenCalled = 0;
  size_t HooksEnteredWhenCalled = 0;
  Record.Actions[1] = [&] {
    PortAccessesWhenCalled =
        P.machine.trace.Select([](const sim::Access& A) { return A.Kind == sim::AccessKind::Port; })
            .size();
    HooksEnteredWhenCalled = P.machine.entered.Of(Hooks).size();
  };
  std::array<uint8_t, sizeof(EFI_GUID)> Guid = PlatformResetGuidBytes();

  const Outcome Ended = Case.PlatformGuid ? CallResetSystem(Case.Type, Guid.size(), Guid.data())
                                          : CallResetSystem(Case.Type);

  EXPECT_EQ(Ended, Case.Ends);
  ASSERT_EQ(Called(), (std::vector<size_t>{0, 1}));
  for (const Heard& Call : Record.Calls) {
    EXPECT_EQ(Call.ResetType, Case.Type);
    EXPECT_EQ(Call.PostCodesBefore, PostCodesAtStart);
  }
  EXPECT_EQ(PortAccessesWhenCalled, 0u);
  EXPECT_EQ(HooksEnteredWhenCalled, 0u);
  // The hooks did run, after them, as far as the course let them.
  if (!Hooks.empty()) {
    EXPECT_FALSE(P.machine.entered.Of(Hooks).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    , ResetNotifyMoment,
    ::testing::Values(
        MomentCase{"Cold", EfiResetCold, false, false, false, kColdReset},
        MomentCase{"Warm", EfiResetWarm, false, false, false,
                   Outcome::Stopped(sim::StopKind::WarmReset)},
        MomentCase{"Shutdown", EfiResetShutdown, false, false, false, Outcome::Slept(5)},
        MomentCase{"PlatformSpecific", EfiResetPlatformSpecific, false, false, true,
                   Outcome::Stopped(sim::StopKind::ColdReset)},
        MomentCase{"WarmWithCapsule", EfiResetWarm, true, true, false, Outcome::Slept(5)},
        MomentCase{"ShutdownWithCapsule", EfiResetShutdown, true, true, false, Outcome::Slept(5)},
        // The warm sequence's own capsule test prepares the sleep and returns.
        MomentCase{"PlatformFallbackWithCapsule", EfiResetPlatformSpecific, true, false, false,
                   Outcome::Returned()}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Where the functions may not be called: after ExitBootServices they lie in memory the OS has
// taken back; inside SMM, calling out of SMRAM into them would hand SMM to boot-time code.
TEST_F(ResetNotifyTest, CallsNoneAfterExitBootServices) {
  RegisterAll({0, 1});
  P.firmware.ExitBootServices();
  EXPECT_EQ(Reset(), Outcome::Returned());
  ASSERT_EQ(P.firmware.SetVirtualAddressMap(), EFI_SUCCESS);
  EXPECT_EQ(Reset(EfiResetCold), kColdReset);
  EXPECT_TRUE(Record.Calls.empty());
}

TEST_F(UnstartedResetTest, CallsNoneWhenTheEntryCouldNotTellBootTimeFromRunTime) {
  Recorder Record;
  Current = &Record;
  P.firmware.Faults().Fail(sim::FirmwareService::CreateEvent, EFI_OUT_OF_RESOURCES,
                           EFI_EVENT_GROUP_EXIT_BOOT_SERVICES);
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  EFI_RESET_NOTIFICATION_PROTOCOL* Protocol = Locate(P);
  ASSERT_NE(Protocol, nullptr);
  ASSERT_EQ(Protocol->RegisterResetNotify(Protocol, kPool[0]), EFI_SUCCESS);

  EXPECT_EQ(CallResetSystem(kNoReset), Outcome::Returned());

  EXPECT_TRUE(Record.Calls.empty());
  Current = nullptr;
}

class ResetNotifySmm : public ResetNotifyTest, public ::testing::WithParamInterface<SmmCase> {};

TEST_P(ResetNotifySmm, CallsThemOnlyWhenSurelyOutsideSmm) {
  const SmmCase& Case = GetParam();
  ArmSmm(P, Case);
  RegisterAll({0});

  EXPECT_EQ(Reset(), Outcome::Returned());

  EXPECT_EQ(Called(), Case.SurelyInSmm ? std::vector<size_t>{} : std::vector<size_t>{0});
}

INSTANTIATE_TEST_SUITE_P(, ResetNotifySmm, ::testing::ValuesIn(kSmmCases), SmmCaseName);

// What a notification does to the table while the functions are called: functions 0 to 3 are
// registered in that order, and function Acting does the case's action when it is called.
class ResetNotifyWalk;

struct WalkCase {
  const char* Name;
  size_t Acting;
  std::function<void(ResetNotifyWalk&)> Action;
  std::vector<size_t> FirstCall;
  std::vector<size_t> SecondCall;
  size_t Held = 4; // the most functions registered at once
};

void PrintTo(const WalkCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name).Field("Acting", Case.Acting);
}

class ResetNotifyWalk : public ResetNotifyTest, public ::testing::WithParamInterface<WalkCase> {
public:
  void Registers(size_t F) { ExpectStatus(Register(kPool[F]), EFI_SUCCESS); }
  void Unregisters(size_t F) { ExpectStatus(Unregister(kPool[F]), EFI_SUCCESS); }
  void ResetsWithAReturningType() { P.Runtime()->ResetSystem(kNoReset, EFI_SUCCESS, 0, nullptr); }
};

TEST_P(ResetNotifyWalk, CallsWhatWasRegisteredAtTheStartAndStillIsAtItsTurn) {
  const WalkCase& Case = GetParam();
  if (Case.Held > BOARD_RESET_NOTIFY_CAPACITY) {
    GTEST_SKIP() << "the board's reset.notify_capacity is " << BOARD_RESET_NOTIFY_CAPACITY
                 << "; the case holds " << Case.Held << " functions at once";
  }
  RegisterAll({0, 1, 2, 3});
  bool Acted = false;
  Record.Actions[Case.Acting] = [&] {
    if (!Acted) {
      Acted = true;
      Case.Action(*this);
    }
  };

  EXPECT_EQ(Reset(), Outcome::Returned());
  EXPECT_EQ(Called(), Case.FirstCall);
  EXPECT_EQ(Reset(), Outcome::Returned());
  EXPECT_EQ(Called(), Case.SecondCall);
}

INSTANTIATE_TEST_SUITE_P(
    , ResetNotifyWalk,
    ::testing::Values(
        WalkCase{
            "UnregistersItself", 1, [](auto& T) { T.Unregisters(1); }, {0, 1, 2, 3}, {0, 2, 3}},
        WalkCase{"UnregistersOneCalledBefore",
                 2,
                 [](auto& T) { T.Unregisters(0); },
                 {0, 1, 2, 3},
                 {1, 2, 3}},
        WalkCase{"UnregistersTheNext", 1, [](auto& T) { T.Unregisters(2); }, {0, 1, 3}, {0, 1, 3}},
        WalkCase{"UnregistersTheLast", 0, [](auto& T) { T.Unregisters(3); }, {0, 1, 2}, {0, 1, 2}},
        WalkCase{"UnregistersThemAll",
                 1,
                 [](auto& T) {
                   for (size_t F : {0, 1, 2, 3}) {
                     T.Unregisters(F);
                   }
                 },
                 {0, 1},
                 {}},
        WalkCase{"RegistersAnother",
                 1,
                 [](auto& T) { T.Registers(4); },
                 {0, 1, 2, 3},
                 {0, 1, 2, 3, 4},
                 5},
        WalkCase{"LeavesAndComesBack",
                 1,
                 [](auto& T) {
                   T.Unregisters(1);
                   T.Registers(1);
                 },
                 {0, 1, 2, 3},
                 {0, 2, 3, 1}},
        WalkCase{"TakesOutTheNextAndPutsItBack",
                 0,
                 [](auto& T) {
                   T.Unregisters(1);
                   T.Registers(1);
                 },
                 {0, 2, 3},
                 {0, 2, 3, 1}},
        WalkCase{"CallsResetSystemThatReturns",
                 1,
                 [](auto& T) { T.ResetsWithAReturningType(); },
                 {0, 1, 2, 3},
                 {0, 1, 2, 3}}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A notification that asks for a reset itself: its ResetSystem calls no notification again
// and resets; what was left of the outer walk never runs, as the platform is gone.
TEST_F(ResetNotifyTest, ANotificationsOwnResetCallsNoneAgainAndResets) {
  RegisterAll({0, 1, 2});
  Record.Actions[1] = [&] { P.Runtime()->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr); };

  EXPECT_EQ(Reset(kNoReset), kColdReset);

  EXPECT_EQ(Called(), (std::vector<size_t>{0, 1}));
  // The inner call's POST code only: the outer call never reached its hooks.
  EXPECT_EQ(PostCodes(), test_support::ResetPostCodes(0x00));
}

} // namespace
} // namespace reset_test
