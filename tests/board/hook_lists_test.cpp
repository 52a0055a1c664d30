// SPDX-License-Identifier: BSD-2-Clause-Patent
// The board's hook lists as the driver walks them, for the board being built: each list's
// members run once each, in the board's order, at their place in the service; the first
// CMOS-health member that answers TRUE sends the clock check to the repair and ends the list.
// The processor's record of the functions it entered tells the members apart, so that these
// hold for any board's hooks, whatever they do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board_tests.h"
#include "platform/registers/acpi_pm.h"
#include "platform/registers/cmos.h"
#include "platform/registers/post_codes.h"
#include "platform/registers/reset_control.h"
#include "platform/registers/rtc_registers.h"
#include "reset/capsule_sleep.h"
#include "reset/reset_hooks.h"
#include "rtc/cmos_clock.h"
#include "rtc/rtc_hooks.h"
#include "sim/machine/cmos_preset.h"
#include "tests/reset/reset_fixture.h"
#include "tests/support/board_expectations.h"
#include "tests/support/calendar_time.h"
#include "tests/support/case_printer.h"
#include "tests/support/platform_test.h"

namespace board_test {
namespace {

using reset_test::Outcome;
using reset_test::RunUntilStopped;

// A hook list's members, as the processor's record of entries knows them.
template <typename Hook> std::vector<const void*> Members(const Hook* List) {
  std::vector<const void*> Found;
  for (; *List != nullptr; ++List) {
    Found.push_back(reinterpret_cast<const void*>(*List));
  }
  return Found;
}

// The members entered since recording began, in order, by name; and the list by name.
std::vector<std::string> Names(const std::vector<const void*>& Members,
                               const std::vector<std::string_view>& ListNames,
                               const std::vector<const void*>& Entered) {
  std::vector<std::string> Out;
  for (const void* Function : Entered) {
    const auto At = std::find(Members.begin(), Members.end(), Function) - Members.begin();
    Out.emplace_back(ListNames.at(static_cast<size_t>(At)));
  }
  return Out;
}

class HookListTest : public test_support::PlatformTest {
protected:
  void Record() {
    P.machine.entered.Clear();
    P.machine.entered.SetRecording(true);
  }

  // The entries of List's members since Record(), in order.
  template <typename Hook> std::vector<sim::FunctionEntry> Entries(const Hook* List) {
    const std::vector<const void*> Of = Members(List);
    return P.machine.entered.Of(Of);
  }

  // The names of the members entered since Record(), in order.
  template <typename Hook>
  std::vector<std::string> EnteredNames(const Hook* List,
                                        const std::vector<std::string_view>& ListNames) {
    std::vector<const void*> Entered;
    for (const sim::FunctionEntry& Entry : Entries(List)) {
      Entered.push_back(Entry.Function);
    }
    return Names(Members(List), ListNames, Entered);
  }

  // The index in the trace of the last access that Matches.
  size_t LastAccess(const std::function<bool(const sim::Access&)>& Matches) {
    const auto Records = P.machine.trace.Records();
    for (size_t I = Records.size(); I-- > 0;) {
      if (Matches(Records[I])) {
        return I;
      }
    }
    ADD_FAILURE() << "no such access in the trace";
    return 0;
  }
};

std::vector<std::string> All(const std::vector<std::string_view>& ListNames) {
  return {ListNames.begin(), ListNames.end()};
}

bool IsPortWrite(const sim::Access& A, uint16_t Port) {
  return A.Kind == sim::AccessKind::Port && A.Dir == sim::Direction::Write && A.Address == Port;
}

struct ResetCase {
  const char* Name;
  EFI_RESET_TYPE Type;
  bool BoardGuid;
};

void PrintTo(const ResetCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, Case.Name)
      .Field("Type", Case.Type)
      .Field("BoardGuid", Case.BoardGuid);
}

class ResetHooks : public HookListTest, public testing::WithParamInterface<ResetCase> {};

// Every reset type runs the whole list, before its sequence touches the reset control or the
// PM1 control: no capsule is pending, so no member ends the call early.
TEST_P(ResetHooks, RunInTheBoardsOrderBeforeTheSequence) {
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  std::array<uint8_t, sizeof(EFI_GUID)> Data = reset_test::PlatformResetGuidBytes();
  Record();
  EFI_RUNTIME_SERVICES* Runtime = P.Runtime();
  RunUntilStopped([&] {
    Runtime->ResetSystem(GetParam().Type, EFI_SUCCESS, GetParam().BoardGuid ? Data.size() : 0,
                         GetParam().BoardGuid ? Data.data() : nullptr);
  });

  EXPECT_EQ(EnteredNames(ResetHookList, board::kResetHooks), All(board::kResetHooks));
  const auto Records = P.machine.trace.Records();
  const auto Sequence = std::find_if(Records.begin(), Records.end(), [](const sim::Access& A) {
    return IsPortWrite(A, RESET_CONTROL.Port) || IsPortWrite(A, PM1_CNT_32.Port);
  });
  for (const sim::FunctionEntry& Entry : Entries(ResetHookList)) {
    EXPECT_LE(Entry.AccessesBefore, static_cast<uint64_t>(Sequence - Records.begin()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    , ResetHooks,
    testing::Values(ResetCase{"Cold", EfiResetCold, false}, ResetCase{"Warm", EfiResetWarm, false},
                    ResetCase{"Shutdown", EfiResetShutdown, false},
                    ResetCase{"Platform", EfiResetPlatformSpecific, true},
                    ResetCase{"PlatformAsWarm", EfiResetPlatformSpecific, false},
                    ResetCase{"NotAType", static_cast<EFI_RESET_TYPE>(7), false}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// The members come last in the capsule sleep preparation: after the sleep type is written and
// before the POST code that says it is prepared.
TEST_F(HookListTest, PreSleepHooksRunInTheBoardsOrderLastInTheSleepPreparation) {
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  Record();
  EXPECT_EQ(RunUntilStopped([] { PrepareCapsuleSleep(); }), Outcome::Returned());

  EXPECT_EQ(EnteredNames(PreSleepHookList, board::kPreSleepHooks), All(board::kPreSleepHooks));
  const size_t SleepType =
      LastAccess([](const sim::Access& A) { return IsPortWrite(A, PM1_CNT_32.Port); });
  const size_t Prepared = LastAccess([](const sim::Access& A) {
    return IsPortWrite(A, POST_CODE.Port) && A.Value == POST_CODE_CAPSULE_SLEEP_READY;
  });
  EXPECT_EQ(Prepared, P.machine.trace.Records().size() - 1);
  for (const sim::FunctionEntry& Entry : Entries(PreSleepHookList)) {
    EXPECT_GT(Entry.AccessesBefore, SleepType);
    EXPECT_LE(Entry.AccessesBefore, Prepared);
  }
}

// The members run once the clock's control registers are back to the driver's settings: after
// status B lets the clock run again.
TEST_F(HookListTest, RtcInitHooksRunInTheBoardsOrderAfterTheReinitialisation) {
  ASSERT_NO_FATAL_FAILURE(StartDriverAndForget());
  Record();
  InitRtcRegisters();

  EXPECT_EQ(EnteredNames(RtcInitHookList, board::kRtcInitHooks), All(board::kRtcInitHooks));
  const auto Records = P.machine.trace.Records();
  size_t Running = 0;
  for (size_t I = 1; I < Records.size(); ++I) {
    if (IsPortWrite(Records[I], CMOS_DATA.Port) && IsPortWrite(Records[I - 1], CMOS_INDEX.Port) &&
        (Records[I - 1].Value & CMOS_INDEX_MASK) == RTC_STATUS_B &&
        Records[I].Value == RTC_STATUS_B_24HR) {
      Running = I;
    }
  }
  ASSERT_NE(Running, 0u);
  for (const sim::FunctionEntry& Entry : Entries(RtcInitHookList)) {
    EXPECT_GT(Entry.AccessesBefore, Running);
  }
}

// A valid clock whose CMOS-health members all answer FALSE: each is asked, in order, and
// nothing is repaired.
TEST_F(HookListTest, CmosHealthHooksAreAllAskedOfAValidClock) {
  P.machine.cmos.SetTime(test_support::At(2023, 5, 10, 14, 22, 5));
  Record();
  ASSERT_NO_FATAL_FAILURE(StartDriver());

  EXPECT_EQ(EnteredNames(CmosHealthHookList, board::kCmosHealthHooks),
            All(board::kCmosHealthHooks));
  EXPECT_NE(P.machine.cmos.Peek(CMOS_REPAIR_MARKER), CMOS_REPAIR_MARK);
  EXPECT_EQ(P.machine.cmos.Time(), test_support::At(2023, 5, 10, 14, 22, 5));
}

class CmosHealthTrigger : public HookListTest, public testing::WithParamInterface<size_t> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(CmosHealthTrigger);

// The member's trigger (the board's own statement of what makes it answer TRUE) sends a valid
// clock to the repair, which keeps the date and sets the board's time of day; the members after
// it are not asked. A member whose trigger the board cannot write in CMOS bytes is not tried.
TEST_P(CmosHealthTrigger, SendsTheCheckToTheRepairAndEndsTheList) {
  const board::HealthTrigger& Trigger = board::kCmosHealthTriggers.at(GetParam());
  if (!Trigger.NotInCmos.empty()) {
    GTEST_SKIP() << "CmosHealthHookList's " << Trigger.Hook
                 << " answers TRUE on nothing CMOS bytes hold: " << Trigger.NotInCmos;
  }
  P.machine.cmos.SetTime(test_support::At(2023, 5, 10, 14, 22, 5));
  for (const sim::CmosPreset& Byte : Trigger.Cmos) {
    sim::ApplyCmosPreset(P.machine, Byte);
  }
  Record();
  ASSERT_NO_FATAL_FAILURE(StartDriver());

  const auto Asked = board::kCmosHealthHooks.begin() + static_cast<long>(GetParam()) + 1;
  EXPECT_EQ(EnteredNames(CmosHealthHookList, board::kCmosHealthHooks),
            std::vector<std::string>(board::kCmosHealthHooks.begin(), Asked));
  EXPECT_EQ(P.machine.cmos.Peek(CMOS_REPAIR_MARKER), CMOS_REPAIR_MARK);
  EXPECT_EQ(P.machine.cmos.Time(), test_support::RepairedTimeOfDay(2023, 5, 10));
}

INSTANTIATE_TEST_SUITE_P(, CmosHealthTrigger,
                         testing::Range(size_t{0}, board::kCmosHealthTriggers.size()),
                         [](const auto& Info) {
                           return std::string(board::kCmosHealthTriggers.at(Info.param).Hook);
                         });

} // namespace
} // namespace board_test
