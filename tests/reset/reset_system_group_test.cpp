// SPDX-License-Identifier: BSD-2-Clause-Patent
// What ResetSystem does with the firmware before ExitBootServices, and that it does nothing of
// it afterwards.
#include "platform/firmware_services.h"
#include "platform/uefi/event_groups.h"
#include "platform/uefi/smm_base2_protocol.h"
#include "reset/reset_system_group.h"
#include "sim/harness/capsule_pending_setup.h"
#include "tests/reset/reset_fixture.h"
#include "tests/support/board_lists.h"
#include "tests/support/case_printer.h"

namespace reset_test {
namespace {

// A reset-system group member of the firmware's own, as a platform driver would create it.
struct Listener {
  int Notifications = 0;
  EFI_TPL Tpl = 0;
  size_t PostCodesSeen = 0;
};

void EFIAPI OnResetSystem(EFI_EVENT, void* Context) {
  auto* Heard = static_cast<Listener*>(Context);
  ++Heard->Notifications;
  Heard->Tpl = sim::Firmware::Current().Priority().Current();
  Heard->PostCodesSeen = sim::Machine::Current().post.Codes().size();
}

constexpr EFI_RESET_TYPE kNoReset = static_cast<EFI_RESET_TYPE>(7);

class ResetSystemGroupTest : public ResetTest {
protected:
  void SetUp() override {
    ResetTest::SetUp();
    EFI_EVENT Event;
    ASSERT_EQ(P.firmware.SystemTable()->BootServices->CreateEventEx(
                  EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnResetSystem, &Heard,
                  &EFI_EVENT_GROUP_RESET_SYSTEM, &Event),
              EFI_SUCCESS);
    P.firmware.Log().Clear();
  }

  // The TPL calls made, as (service, TPL argument).
  std::vector<std::pair<std::string, UINT64>> TplCalls() {
    std::vector<std::pair<std::string, UINT64>> Calls;
    for (const sim::CallRecord& Call : P.firmware.Log().Calls()) {
      if (Call.Service == "RaiseTPL" || Call.Service == "RestoreTPL") {
        Calls.emplace_back(Call.Service, Call.Arguments.at(0));
      }
    }
    return Calls;
  }

  Listener Heard;
};

TEST_F(ResetSystemGroupTest, TheFirstCallSignalsTheGroupOnceAndClosesTheEvent) {
  const size_t PostCodesBefore = P.machine.post.Codes().size();

  EXPECT_EQ(CallResetSystem(kNoReset), Outcome::Returned());
  EXPECT_EQ(CallResetSystem(kNoReset), Outcome::Returned());

  EXPECT_EQ(Heard.Notifications, 1);
  EXPECT_EQ(Heard.Tpl, TPL_CALLBACK);
  // It ran inside the first call, before the hooks.
  EXPECT_EQ(Heard.PostCodesSeen, PostCodesBefore);
  EXPECT_EQ(P.firmware.Log().Count("SignalEvent"), 1u);
  EXPECT_EQ(P.firmware.Log().Count("CloseEvent"), 1u);
  EXPECT_EQ(ResetSystemEvent, nullptr);
  // The SMM test and the TPL step run on every call.
  EXPECT_EQ(P.firmware.Log().Count("LocateProtocol"), 2u);
  EXPECT_EQ(P.firmware.Log().Count("RaiseTPL"), 2u);
}

class CallerTplTest : public ResetSystemGroupTest, public ::testing::WithParamInterface<EFI_TPL> {};

TEST_P(CallerTplTest, LowersToApplicationForTheNotificationsAndLeavesTheCallersTpl) {
  const EFI_TPL Caller = GetParam();
  P.firmware.Priority().Set(Caller);

  EXPECT_EQ(CallResetSystem(kNoReset), Outcome::Returned());

  std::vector<std::pair<std::string, UINT64>> Expected = {{"RaiseTPL", TPL_HIGH_LEVEL}};
  if (Caller > TPL_APPLICATION) {
    Expected.insert(Expected.end(), {{"RestoreTPL", TPL_APPLICATION}, {"RaiseTPL", Caller}});
  } else {
    Expected.push_back({"RestoreTPL", TPL_APPLICATION});
  }
  EXPECT_EQ(TplCalls(), Expected);
  EXPECT_EQ(P.firmware.Priority().Current(), Caller);
  EXPECT_EQ(Heard.Notifications, 1);
}

INSTANTIATE_TEST_SUITE_P(, CallerTplTest,
                         ::testing::Values(TPL_APPLICATION, TPL_CALLBACK, TPL_NOTIFY,
                                           TPL_HIGH_LEVEL),
                         [](const auto& Info) { return "Tpl" + std::to_string(Info.param); });

class SmmTest : public ResetSystemGroupTest, public ::testing::WithParamInterface<SmmCase> {};

TEST_P(SmmTest, SkipsTheTplStepOnlyWhenSurelyInSmm) {
  const SmmCase& Case = GetParam();
  ArmSmm(P, Case);
  P.firmware.Log().Clear();

  EXPECT_EQ(CallResetSystem(kNoReset), Outcome::Returned());

  EXPECT_EQ(P.firmware.Log().Count("InSmm"), Case.Installed ? 1u : 0u);
  EXPECT_EQ(TplCalls().empty(), Case.SurelyInSmm);
  // The group is told and the event closed either way.
  EXPECT_EQ(P.firmware.Log().Count("SignalEvent"), 1u);
  EXPECT_EQ(P.firmware.Log().Count("CloseEvent"), 1u);
}

INSTANTIATE_TEST_SUITE_P(, SmmTest, ::testing::ValuesIn(kSmmCases), SmmCaseName);

TEST_F(ResetTest, AfterExitBootServicesOnlyTheVariableServiceIsCalled) {
  P.firmware.ExitBootServices();
  P.firmware.Log().Clear();

  EXPECT_EQ(CallResetSystem(kNoReset), Outcome::Returned());

  // The capsule hook's tests, where the board lists it; a boot service would have been a misuse.
  EXPECT_EQ(FirmwareCalls(),
            std::vector<std::string>(test_support::CapsuleHookProbes(), "GetVariable"));
  EXPECT_EQ(PostCodes(), test_support::ResetPostCodes(7));
}

TEST_F(UnstartedResetTest, WithoutTheResetEventFromTheStartNoBootServiceIsCalled) {
  P.firmware.Faults().Fail(sim::FirmwareService::CreateEventEx, EFI_OUT_OF_RESOURCES,
                           EFI_EVENT_GROUP_RESET_SYSTEM);
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());

  EXPECT_EQ(CallResetSystem(kNoReset), Outcome::Returned());

  EXPECT_EQ(FirmwareCalls(),
            std::vector<std::string>(test_support::CapsuleHookProbes(), "GetVariable"));
}

TEST_F(ResetTest, AfterTheSwitchToVirtualAddressesOnlyConvertedPointersAreUsed) {
  P.firmware.ExitBootServices();
  ASSERT_EQ(P.firmware.SetVirtualAddressMap(), EFI_SUCCESS);
  sim::MakeCapsulePending(P);
  P.machine.trace.Clear();
  P.firmware.Log().Clear();

  // A platform-specific reset without the GUID falls back to warm; with the capsule pending it
  // prepares the sleep, which reaches the chipset window.
  EXPECT_EQ(CallResetSystem(EfiResetPlatformSpecific), Outcome::Returned());

  EXPECT_EQ(PostCodes(), test_support::ResetPostCodes(0x03, {0x75}));
  // The capsule hook's, where the board lists it, and the warm sequence's own.
  const std::vector<sim::CallRecord> Probes = P.firmware.Log().Of("GetVariable");
  EXPECT_EQ(Probes.size(), test_support::CapsuleHookProbes() + 1);
  for (const sim::CallRecord& Probe : Probes) {
    EXPECT_EQ(Probe.Phase, sim::FirmwarePhase::Virtual);
  }
  const std::vector<sim::Access> Window =
      P.machine.trace.Select([](const sim::Access& A) { return A.Kind == sim::AccessKind::Mmio; });
  ASSERT_FALSE(Window.empty());
  for (const sim::Access& A : Window) {
    EXPECT_GE(A.Address, P.machine.window.Base());
    EXPECT_LT(A.Address, P.machine.window.Base() + sim::ChipsetWindow::kSize);
  }
  EXPECT_NE(P.machine.window.Base(), sim::kChipsetMmioPhysicalBase);
}

} // namespace
} // namespace reset_test
