// SPDX-License-Identifier: BSD-2-Clause-Patent
// The tick wait on the power-management timer: ticks to microseconds to timer counts, the wrap
// of the counter, and a counter that runs backwards.
#include <string>

#include <gtest/gtest.h>

#include "board/board_settings.h"
#include "metronome/tick_wait.h"
#include "platform/registers/chipset_window.h"
#include "tests/support/case_printer.h"
#include "tests/support/platform_test.h"

namespace {

constexpr uint64_t kTimerAddress = BOARD_CHIPSET_MMIO_BASE + WINDOW_PM_TIMER.Offset;

// The driver is not started: the wait needs nothing of the entry.
struct TickWait : test_support::PlatformTest {
  // The counter values the wait read, in order.
  std::vector<uint32_t> TimerReads() {
    std::vector<uint32_t> Values;
    for (const sim::Access& A : P.machine.trace.Select(sim::OnMmio(kTimerAddress))) {
      Values.push_back(static_cast<uint32_t>(A.Value));
    }
    return Values;
  }

  // Checks that the wait stopped at the first read that had Counts behind it.
  void ExpectWaited(uint64_t Counts) {
    const std::vector<uint32_t> Reads = TimerReads();
    ASSERT_FALSE(Reads.empty());
    auto Elapsed = [&](size_t I) { return uint64_t{uint32_t(Reads[I] - Reads[0])}; };
    if (Counts == 0) {
      EXPECT_EQ(Reads.size(), 1u);
      return;
    }
    ASSERT_GE(Reads.size(), 2u);
    EXPECT_GE(Elapsed(Reads.size() - 1), Counts);
    EXPECT_LT(Elapsed(Reads.size() - 2), Counts);
  }
};

struct TickCase {
  UINT32 TickPeriod;
  UINT32 TickNumber;
  uint64_t Counts; // after both truncating divisions
};

void PrintTo(const TickCase& Case, std::ostream* Out) {
  test_support::CaseFields(Out, "TickCase")
      .Field("TickPeriod", Case.TickPeriod)
      .Field("TickNumber", Case.TickNumber)
      .Field("Counts", Case.Counts);
}

class TickConversion : public TickWait, public ::testing::WithParamInterface<TickCase> {};

// 358/100 counts per microsecond, multiplied first and truncated at each division; the tick
// product is taken modulo 2^32.
TEST_P(TickConversion, WaitsTheTruncatedCounts) {
  const TickCase& Case = GetParam();
  EFI_METRONOME_ARCH_PROTOCOL Instance = {WaitForTick, Case.TickPeriod};
  EXPECT_EQ(Instance.WaitForTick(&Instance, Case.TickNumber), EFI_SUCCESS);
  ExpectWaited(Case.Counts);
}

INSTANTIATE_TEST_SUITE_P(Ticks, TickConversion,
                         ::testing::Values(TickCase{1, 0, 0}, TickCase{1, 9, 0}, TickCase{1, 10, 3},
                                           TickCase{1, 15, 3}, TickCase{1, 100, 35},
                                           TickCase{1, 10'000, 3'580}, TickCase{10, 1, 3},
                                           TickCase{2, 0x80000002u, 0},  // 4 ticks mod 2^32
                                           TickCase{3, 0x55555556u, 0}), // 2 ticks mod 2^32
                         [](const auto& Info) {
                           return "Period" + std::to_string(Info.param.TickPeriod) + "Ticks" +
                                  std::to_string(Info.param.TickNumber);
                         });

// A caller that passes no instance gets the driver's own tick period, not a crash.
TEST_F(TickWait, WithoutAnInstanceUsesTheDriversTickPeriod) {
  EXPECT_EQ(WaitForTick(nullptr, 10), EFI_SUCCESS);
  ExpectWaited(3);
}

TEST_F(TickWait, SitsOutTheWrapOfTheCounter) {
  P.machine.window.timer.Set(0xFFFFFF00);
  // 143 us are 511 counts: the target lies past the wrap, at 0x000000FF.
  EXPECT_EQ(PmTimerWait(143), EFI_SUCCESS);
  const std::vector<uint32_t> Reads = TimerReads();
  ASSERT_GE(Reads.size(), 2u);
  EXPECT_GE(Reads.back(), 0xFFu);
  EXPECT_LT(Reads.back(), 0xFFFFFF00u);
  ExpectWaited(511);
}

TEST_F(TickWait, ACounterRunningBackwardsEndsTheWaitAtThatRead) {
  P.machine.window.timer.Set(0x1000);
  // 10 us after the start the counter falls back by 0x800 counts, far short of the target.
  P.machine.window.timer.JumpBackOnce(P.machine.clock.Now() + 10 * sim::kMicrosecond, 0x800);
  EXPECT_EQ(PmTimerWait(1000), EFI_SUCCESS);
  const std::vector<uint32_t> Reads = TimerReads();
  ASSERT_GE(Reads.size(), 3u);
  EXPECT_LT(Reads.back(), Reads[Reads.size() - 2]);
  for (size_t I = 1; I + 1 < Reads.size(); ++I) {
    EXPECT_GT(Reads[I], Reads[I - 1]);
  }
}

// The longest wait, 0xFFFFFFFF ticks: 429,496,729 us, 1,537,598,289 counts (about 429.5 s). A
// slow timer read stands for the time a real processor spends spinning.
TEST_F(TickWait, TheLongestWaitLastsItsCountsInSimulatedTime) {
  P.machine.costs.PmTimerRead = sim::kSecond / 10;
  const uint64_t Start = P.machine.clock.Now();
  EXPECT_EQ(WaitForTick(&MetronomeProtocol, 0xFFFFFFFF), EFI_SUCCESS);
  ExpectWaited(1'537'598'289);

  const double Ideal = 1'537'598'289.0 / PM_TIMER_FREQUENCY_HZ * sim::kSecond;
  const double Elapsed = double(P.machine.clock.Now() - Start);
  EXPECT_GE(Elapsed, Ideal);
  EXPECT_LE(Elapsed, Ideal + 2.0 * double(P.machine.costs.PmTimerRead));
}

} // namespace
