// SPDX-License-Identifier: BSD-2-Clause-Patent
// The fault matrix of ResetSystem: its boot-time calls (the reset-system group's signal and
// close, the SMM test) and the capsule probe fail with each status the firmware may give.
// Rows the driver's rules decide say "Decided:".
#include <gtest/gtest.h>

#include "platform/firmware_services.h"
#include "platform/uefi/smm_base2_protocol.h"
#include "reset/capsule_pending.h"
#include "reset/reset_system_group.h"
#include "sim/harness/capsule_pending_setup.h"
#include "tests/support/board_lists.h"
#include "tests/support/platform_test.h"

#include "fault_statuses.h"

namespace fault_matrix {
namespace {

using sim::FirmwareService;

// Not a reset type: the hooks run and the call returns, so the boot-time steps can be watched.
constexpr EFI_RESET_TYPE kNotAResetType = static_cast<EFI_RESET_TYPE>(7);

class ResetFault : public test_support::StartedPlatformTest,
                   public testing::WithParamInterface<EFI_STATUS> {
protected:
  void Fail(FirmwareService Service, sim::FaultSubject Subject = {}) {
    P.firmware.Faults().Fail(Service, GetParam(), std::move(Subject));
    P.firmware.Log().Clear();
  }
  void Reset(EFI_RESET_TYPE Type) { P.Runtime()->ResetSystem(Type, EFI_SUCCESS, 0, nullptr); }
  size_t Calls(const char* Service) { return P.firmware.Log().Count(Service); }
};

class ResetGroupSignal : public ResetFault {};
TEST_P(ResetGroupSignal, IsIgnored) {
  SCOPED_TRACE("Decided: SignalEvent's failure is ignored; the TPL step runs and the event is "
               "closed and forgotten");
  Fail(FirmwareService::SignalEvent);
  Reset(kNotAResetType);
  EXPECT_EQ(Calls("RaiseTPL"), 1u);
  EXPECT_EQ(Calls("CloseEvent"), 1u);
  EXPECT_EQ(ResetSystemEvent, nullptr);
}
FAULT_ROWS(ResetGroupSignal, EventStatuses);

class ResetGroupClose : public ResetFault {};
TEST_P(ResetGroupClose, ForgetsTheEventAnyway) {
  SCOPED_TRACE("Decided: CloseEvent's failure is ignored and the event forgotten, so that a "
               "later call signals nothing");
  Fail(FirmwareService::CloseEvent);
  Reset(kNotAResetType);
  EXPECT_EQ(ResetSystemEvent, nullptr);
  P.firmware.Log().Clear();
  Reset(kNotAResetType);
  EXPECT_EQ(Calls("SignalEvent"), 0u);
  EXPECT_EQ(Calls("CloseEvent"), 0u);
}
FAULT_ROWS(ResetGroupClose, EventStatuses);

// The platform reports SMM: only a failure of the lookup or of InSmm lets the TPL step run.
class SmmLookup : public ResetFault {};
TEST_P(SmmLookup, CountsAsOutsideSmm) {
  SCOPED_TRACE("Decided: a failed SMM Base2 lookup counts as outside SMM");
  P.firmware.InstallSmmBase2Protocol(TRUE);
  Fail(FirmwareService::LocateProtocol, EFI_GUID(EFI_SMM_BASE2_PROTOCOL_GUID));
  Reset(kNotAResetType);
  EXPECT_EQ(Calls("InSmm"), 0u);
  EXPECT_EQ(Calls("RaiseTPL"), 1u);
  EXPECT_EQ(Calls("CloseEvent"), 1u);
}
FAULT_ROWS(SmmLookup, LocateProtocolStatuses);

class InSmmCall : public ResetFault {};
TEST_P(InSmmCall, CountsAsOutsideSmm) {
  SCOPED_TRACE("Decided: a failed InSmm call counts as outside SMM");
  P.firmware.InstallSmmBase2Protocol(TRUE);
  Fail(FirmwareService::InSmm);
  Reset(kNotAResetType);
  EXPECT_EQ(Calls("InSmm"), 1u);
  EXPECT_EQ(Calls("RaiseTPL"), 1u);
}
FAULT_ROWS(InSmmCall, InSmmStatuses);

// "CapsuleUpdateData" exists; the probe's status alone decides the warm reset's course.
class CapsuleProbe : public ResetFault {};
TEST_P(CapsuleProbe, PendingOnlyOnBufferTooSmall) {
  SCOPED_TRACE("Decided: only EFI_BUFFER_TOO_SMALL means a capsule is pending; every other "
               "status, errors included, means none");
  SKIP_UNLESS_LISTED(test_support::ResetHooks(), "CapsulePendingHook");
  sim::MakeCapsulePending(P);
  Fail(FirmwareService::GetVariable, std::u16string(CapsuleVariableName));
  try {
    Reset(EfiResetWarm);
    FAIL() << "the warm reset returned";
  } catch (const sim::PlatformStopped& Stop) {
    if (GetParam() == EFI_BUFFER_TOO_SMALL) {
      EXPECT_EQ(Stop.Kind, sim::StopKind::Sleep);
      EXPECT_EQ(Stop.SleepType, 5);
      EXPECT_EQ(P.machine.post.Codes().back(), 0x53);
    } else {
      EXPECT_EQ(Stop.Kind, sim::StopKind::WarmReset);
    }
  }
}
FAULT_ROWS(CapsuleProbe, GetVariableStatuses);

} // namespace
} // namespace fault_matrix
