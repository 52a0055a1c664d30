// SPDX-License-Identifier: BSD-2-Clause-Patent
// The pending-capsule test, and the course each reset type takes with and without a capsule.
#include <functional>

#include "board/board_settings.h"
#include "platform/registers/acpi_pm.h"
#include "platform/registers/pm_registers.h"
#include "platform/registers/reset_control.h"
#include "reset/capsule_pending.h"
#include "reset/reset_hooks.h"
#include "sim/harness/capsule_pending_setup.h"
#include "sim/machine/trace_match.h"
#include "tests/reset/reset_fixture.h"
#include "tests/support/board_lists.h"
#include "tests/support/case_printer.h"

namespace reset_test {
namespace {

constexpr EFI_GUID kOtherGuid = {
    0x9D0DA369, 0x540B, 0x46F8, {0x85, 0xA0, 0x2B, 0x5F, 0x2C, 0x30, 0x1E, 0x15}};

struct ProbeCase {
  const char* Name;
  std::function<void(sim::Platform&)> Arrange;
  BOOLEAN Pending;
};

void PrintTo(const ProbeCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name).Field("Pending", Case.Pending);
}

class CapsuleProbeTest : public ResetTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(CapsuleProbeTest, CountsOnlyAVariableWithAValueAsPending) {
  GetParam().Arrange(P);
  EXPECT_EQ(IsCapsulePending(), GetParam().Pending);
}

INSTANTIATE_TEST_SUITE_P(
    , CapsuleProbeTest,
    ::testing::Values(
        ProbeCase{"Absent", [](sim::Platform&) {}, FALSE},
        ProbeCase{"Present",
                  [](sim::Platform& P) {
                    P.firmware.Variables().Put({CapsuleVariableName,
                                                CapsuleVariableGuid,
                                                CAPSULE_VARIABLE_ATTRIBUTES,
                                                {1, 2, 3}});
                  },
                  TRUE},
        ProbeCase{
            "PresentWithoutValue",
            [](sim::Platform& P) {
              P.firmware.Variables().Put(
                  {CapsuleVariableName, CapsuleVariableGuid, CAPSULE_VARIABLE_ATTRIBUTES, {}});
            },
            FALSE},
        ProbeCase{"UnderAnotherGuid",
                  [](sim::Platform& P) {
                    P.firmware.Variables().Put(
                        {CapsuleVariableName, kOtherGuid, CAPSULE_VARIABLE_ATTRIBUTES, {1}});
                  },
                  FALSE},
        ProbeCase{
            "VariableServiceFails",
            [](sim::Platform& P) {
              P.firmware.Variables().Put(
                  {CapsuleVariableName, CapsuleVariableGuid, CAPSULE_VARIABLE_ATTRIBUTES, {1}});
              P.firmware.Faults().Fail(sim::FirmwareService::GetVariable, EFI_DEVICE_ERROR);
            },
            FALSE}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(ResetTest, TheProbeAsksForTheSizeOnly) {
  sim::MakeCapsulePending(P);

  EXPECT_EQ(IsCapsulePending(), TRUE);
  EXPECT_EQ(IsCapsulePending(), TRUE);

  // Asked afresh each time: nothing is cached.
  const std::vector<sim::CallRecord> Probes = P.firmware.Log().Of("GetVariable");
  ASSERT_EQ(Probes.size(), 2u);
  const sim::CallRecord& Probe = Probes.front();
  EXPECT_EQ(Probe.VariableName, u"CapsuleUpdateData");
  ASSERT_TRUE(Probe.Guid.has_value());
  EXPECT_TRUE(sim::SameGuid(*Probe.Guid, CapsuleVariableGuid));
  // Name, GUID, Attributes, DataSize pointer, *DataSize, Data.
  EXPECT_NE(Probe.Arguments.at(2), 0u);
  EXPECT_EQ(Probe.Arguments.at(4), 0u);
  EXPECT_EQ(Probe.Arguments.at(5), 0u);
  EXPECT_EQ(Probe.Result, EFI_BUFFER_TOO_SMALL);
}

// Every combination of reset type and pending capsule that ResetSystem tells apart.
struct CourseCase {
  const char* Name;
  UINT32 Type;
  bool PlatformGuid;
  bool Pending;
  // The capsule appears only after the hook's tests, just before the warm path's.
  bool PendingFromWarmPath;
  Outcome Result;
  // The capsule test ends the call itself, so that a reset hook listed after it never runs.
  bool EndedByTheCapsuleTest;
  // The codes shown besides the reset type's, which ResetPostCodeHook shows first where the
  // board lists it and it runs.
  std::vector<uint8_t> PostCodes;
  std::vector<uint32_t> ResetControlWrites;
  // The capsule's variable reads: all of them where the capsule test ends the call, else the
  // sequence's own, besides those of CapsulePendingHook where the board lists it.
  size_t Probes;
  bool CapsuleShutdown; // PM register 0x5B written, general-purpose enables left alone
  bool Shutdown;        // the plain shutdown: general-purpose enables cleared
};

void PrintTo(const CourseCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Type", Case.Type)
      .Field("PlatformGuid", Case.PlatformGuid)
      .Field("Pending", Case.Pending)
      .Field("PendingFromWarmPath", Case.PendingFromWarmPath)
      .Field("Result", Case.Result)
      .Field("EndedByTheCapsuleTest", Case.EndedByTheCapsuleTest)
      .Field("PostCodes", Case.PostCodes)
      .Field("ResetControlWrites", Case.ResetControlWrites)
      .Field("Probes", Case.Probes)
      .Field("CapsuleShutdown", Case.CapsuleShutdown)
      .Field("Shutdown", Case.Shutdown);
}

constexpr uint32_t kGpe0EnablesBefore = 0x0000FFFF;

class CapsuleCourseTest : public ResetTest, public ::testing::WithParamInterface<CourseCase> {};

TEST_P(CapsuleCourseTest, TakesTheCourseOfTheTypeAndCapsule) {
  const CourseCase& Case = GetParam();
  if (Case.EndedByTheCapsuleTest) {
    SKIP_UNLESS_LISTED(test_support::ResetHooks(), "CapsulePendingHook");
  }
  P.machine.reset.Poke(kResetControlBefore);
  P.machine.acpi.SetGpe0Enable(kGpe0EnablesBefore);
  if (Case.Pending) {
    sim::MakeCapsulePending(P);
  }
  if (Case.PendingFromWarmPath) {
    // The warm path reads the reset control port right before its capsule test.
    P.machine.SetAccessHook([this](const sim::Access& A, uint64_t) {
      if (A.Kind == sim::AccessKind::Port && A.Address == RESET_CONTROL.Port &&
          A.Dir == sim::Direction::Read) {
        sim::MakeCapsulePending(P);
      }
    });
  }

  const auto Type = static_cast<EFI_RESET_TYPE>(Case.Type);
  const Outcome Result =
      Case.PlatformGuid ? CallResetSystemWithPlatformGuid(Type) : CallResetSystem(Type);

  EXPECT_EQ(Result, Case.Result);
  EXPECT_EQ(PostCodes(), test_support::ResetPostCodes(static_cast<uint8_t>(Case.Type),
                                                      Case.PostCodes, Case.EndedByTheCapsuleTest));
  EXPECT_EQ(PortWrites(RESET_CONTROL.Port), Case.ResetControlWrites);
  EXPECT_EQ(CapsuleProbes(),
            Case.Probes + (Case.EndedByTheCapsuleTest ? 0 : test_support::CapsuleHookProbes()));
  EXPECT_EQ(P.machine.pm.Peek(PM_POWER_OFF_CONTROL.Index),
            Case.CapsuleShutdown ? PM_POWER_OFF_CONTROL_CAPSULE : 0);
  EXPECT_EQ(P.machine.acpi.Gpe0Enable(), Case.Shutdown ? 0 : kGpe0EnablesBefore);
}

// Bit 1 of the reset control as stored before the rising bit 2: set by the cold and the
// platform's sequence, clear in the warm one.
const Outcome kColdReset = Outcome::Stopped(sim::StopKind::ColdReset);
// A cold reset asks for a full reset (bit 3) on a board that enables it at start-up.
const bool kFull = BOARD_FULL_RESET_ENABLED == TRUE;
const Outcome kBoardCold =
    Outcome::Stopped(kFull ? sim::StopKind::FullReset : sim::StopKind::ColdReset);
const std::vector<uint32_t> kBoardColdWrites = {kFull ? 0xFBu : 0xF3u, kFull ? 0xFFu : 0xF7u};
const Outcome kWarmReset = Outcome::Stopped(sim::StopKind::WarmReset);
const Outcome kOff = Outcome::Slept(5);
const Outcome kReturned = Outcome::Returned();

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    , CapsuleCourseTest,
    ::testing::Values(
        //         name                        type guid   pend.  late   outcome     ends   POST codes 0xCF9 writes  probes caps.off plain off
        CourseCase{"WarmPending",              1,   false, true,  false, kOff,       true,  {0x53},    {},           1,     false,   false},
        CourseCase{"WarmNotPending",           1,   false, false, false, kWarmReset, false, {},        {0xF1, 0xF7}, 1,     false,   false},
        CourseCase{"WarmPendingAtTheLastTest", 1,   false, false, true,  kReturned,  false, {0x75},    {},           1,     false,   false},
        CourseCase{"FallbackNotPending",       3,   false, false, false, kWarmReset, false, {},        {0xF1, 0xF7}, 1,     false,   false},
        CourseCase{"FallbackPending",          3,   false, true,  false, kReturned,  false, {0x75},    {},           1,     false,   false},
        CourseCase{"ShutdownPending",          2,   false, true,  false, kOff,       true,  {0x05},    {},           2,     true,    false},
        CourseCase{"ShutdownNotPending",       2,   false, false, false, kOff,       false, {0x05},    {},           0,     false,   true},
        CourseCase{"ColdPending",              0,   false, true,  false, kBoardCold, false, {},        kBoardColdWrites, 0, false, false},
        CourseCase{"ColdNotPending",           0,   false, false, false, kBoardCold, false, {},        kBoardColdWrites, 0, false, false},
        CourseCase{"PlatformGuidPending",      3,   true,  true,  false, kColdReset, false, {},        {0x02, 0x06}, 0,     false,   false},
        CourseCase{"PlatformGuidNotPending",   3,   true,  false, false, kColdReset, false, {},        {0x02, 0x06}, 0,     false,   false},
        CourseCase{"Type7Pending",             7,   false, true,  false, kReturned,  false, {},        {},           0,     false,   false},
        CourseCase{"Type7NotPending",          7,   false, false, false, kReturned,  false, {},        {},           0,     false,   false}),
    [](const auto& Info) { return std::string(Info.param.Name); });
// clang-format on

// The driver's capsule test itself, whatever the board lists around it.
TEST_F(ResetTest, AWarmResetWithACapsulePendingSwitchesOffThroughTheFixedPm1Control) {
  sim::MakeCapsulePending(P);
  // SLP_TYP 2 and every bit outside the sleep fields, in the word and the two bytes above it:
  // bit 11 must go, bits 10, 12 and 13 come, the rest stays.
  P.machine.acpi.SetPm1ControlDword(0xFFFFCBFF);

  EXPECT_EQ(RunUntilStopped([] { CapsulePendingHook(EfiResetWarm, EFI_SUCCESS, 0, nullptr); }),
            Outcome::Slept(5));

  EXPECT_EQ(sim::TraceMismatch(P.machine.trace.Records(),
                               {sim::R32(PM1_CNT_32.Port, 0xFFFFCBFF),
                                sim::W32(PM1_CNT_32.Port, 0xFFFFF7FF), sim::W8(0x80, 0x53),
                                sim::Cpu(sim::CpuOp::DeadLoop)}),
            "");
}

} // namespace
} // namespace reset_test
